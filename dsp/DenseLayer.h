#pragma once

#include "LstmLayer.h"

#include <Eigen/Core>
#include <nlohmann/json_fwd.hpp>

// Output layer of the amplifier model: 20 hidden values to one sample.
class DenseLayer final
{
public:
    /** Fills the weights and bias from a model document's "state_dict"
        ("lin.weight", "lin.bias"). Throws nlohmann::json exceptions on a
        missing entry. Message thread, before processing. */
    void loadWeights (const nlohmann::json& model);

    /** The model output for the LSTM's hidden values. Audio thread. */
    float forward (const LstmLayer::HiddenVector& hidden) const noexcept
    {
        return denseWeights.dot (hidden) + denseBias;
    }

    LstmLayer::HiddenVector denseWeights = LstmLayer::HiddenVector::Zero();
    float denseBias = 0.0f;
};
