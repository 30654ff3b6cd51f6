#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace test
{
/** True when two JSON trees are the same to the last detail: the same type at every place
    (an int is not an int64 or a double), doubles bit for bit (-0.0 is not 0.0), strings
    character for character, object properties in the same order. (var's own comparison
    converts between types: 3 equals 3.0 and "3".) */
inline bool isSameTree (const juce::var& a, const juce::var& b)
{
    if (a.isVoid() || a.isBool() || a.isInt() || a.isInt64() || a.isString())
    {
        return a.isVoid() == b.isVoid() && a.isBool() == b.isBool() && a.isInt() == b.isInt()
            && a.isInt64() == b.isInt64() && a.isString() == b.isString()
            && (a.isVoid() || a.toString() == b.toString());
    }

    if (a.isDouble())
    {
        const auto x = static_cast<double> (a), y = static_cast<double> (b);
        return b.isDouble() && std::memcmp (&x, &y, sizeof (x)) == 0;
    }

    if (const auto* array = a.getArray())
    {
        const auto* other = b.getArray();
        if (other == nullptr || other->size() != array->size())
            return false;

        for (int i = 0; i < array->size(); ++i)
            if (! isSameTree (array->getReference (i), other->getReference (i)))
                return false;
        return true;
    }

    if (auto* object = a.getDynamicObject())
    {
        auto* other = b.getDynamicObject();
        if (other == nullptr)
            return false;

        const auto& properties = object->getProperties();
        const auto& otherProperties = other->getProperties();
        if (otherProperties.size() != properties.size())
            return false;

        for (int i = 0; i < properties.size(); ++i)
            if (properties.getName (i) != otherProperties.getName (i)
                || ! isSameTree (properties.getValueAt (i), otherProperties.getValueAt (i)))
                return false;
        return true;
    }

    return false;
}
} // namespace test
