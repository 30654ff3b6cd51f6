/*
 * Checks the build-generated table of embedded resources: identifiers and original file names in
 * order, lookup by identifier and by original name, and the zero byte after each resource. It also
 * checks that unknown, null, wrongly cased, padded or hash-colliding names find nothing and set
 * the size to 0.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Identifiers are the file names with the dot turned into an underscore, listed in the generated
// table's order.
const std::vector<std::pair<std::string, std::string>> expectedTable {
    { "Riviera_otf", "Riviera.otf" },
    { "VDS_ttf", "VDS.ttf" },
    { "fontaudio_ttf", "fontaudio.ttf" },
    { "VESKA_CH_1_json", "VESKA_CH_1.json" },
    { "VESKA_CH_2_json", "VESKA_CH_2.json" },
    { "CHP_AmericanModern_wav", "CHP_AmericanModern.wav" },
    { "CHP_AmericanClassic_wav", "CHP_AmericanClassic.wav" },
    { "CHP_BritClassic_wav", "CHP_BritClassic.wav" },
    { "CHP_TweedClassic_wav", "CHP_TweedClassic.wav" },
    { "CHP_VocsClassic_wav", "CHP_VocsClassic.wav" },
    { "Default_xml", "Default.xml" },
    { "Funky_Clean_xml", "Funky_Clean.xml" },
    { "Dynamic_Overdrive_xml", "Dynamic_Overdrive.xml" },
    { "Jazz_Clean_xml", "Jazz_Clean.xml" },
    { "Hard_Rock_Rhythm_xml", "Hard_Rock_Rhythm.xml" },
    { "Hard_Rock_Lead_xml", "Hard_Rock_Lead.xml" },
    { "Heavy_Crunch_xml", "Heavy_Crunch.xml" },
    { "Modern_Metal_xml", "Modern_Metal.xml" },
    { "Rhytm_and_Lead_xml", "Rhytm_and_Lead.xml" },
    { "Eighties_Vibez_xml", "Eighties_Vibez.xml" },
    { "Very_Clean_xml", "Very_Clean.xml" },
    { "Bluesy_Solo_xml", "Bluesy_Solo.xml" },
    { "StageMode_json", "StageMode.json" },
};
} // namespace

TEST (EmbeddedResources, TableListsTheTwentyThreeResourcesInOrder)
{
    // ASSERT ends the test on a count mismatch, before the loop could index past either list.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) expectedTable.size());

    for (size_t i = 0; i < expectedTable.size(); ++i)
    {
        EXPECT_EQ (BinaryData::namedResourceList[i], expectedTable[i].first) << i;
        EXPECT_EQ (BinaryData::originalFilenames[i], expectedTable[i].second) << i;
    }
}

TEST (EmbeddedResources, EveryResourceIsFoundByItsIdentifierAndEndsWithAZeroByte)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // size starts at -1, so a lookup that never set it fails the > 0 check.
        int size = -1;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        ASSERT_NE (data, nullptr) << BinaryData::namedResourceList[i];
        EXPECT_GT (size, 0);
        // data[size] is one byte past the resource, where the zero byte must be.
        EXPECT_EQ (data[size], 0) << BinaryData::namedResourceList[i];
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]),
                      BinaryData::originalFilenames[i]);
    }
}

TEST (EmbeddedResources, StageModeDocumentIsReachableByNameAndByConstant)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("StageMode_json", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 27627);
    // The document opens with a brace and a CRLF line end.
    EXPECT_EQ (std::string (data, 3), "{\r\n");
    EXPECT_EQ (data, BinaryData::StageMode_json);
    EXPECT_EQ (size, BinaryData::StageMode_jsonSize);
}

TEST (EmbeddedResources, UnknownOrNullNamesFindNothing)
{
    // Covers an original file name, wrong case, empty, a trailing space and null.
    for (const char* name : { "Default.xml", "default_xml", "", "StageMode_json ", static_cast<const char*> (nullptr) })
    {
        // size starts non-zero to show that a failed lookup resets it to 0.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0);
    }

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("CHP_VocsClassic_wav"), "CHP_VocsClassic.wav");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("chp_vocsclassic_wav"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("CHP_VocsClassic.wav"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (nullptr), nullptr);
}

TEST (EmbeddedResources, ANameSharingAHashWithAResourceIsNotThatResource)
{
    // "Aa" and "BB" share the hash 31 * h + byte; swap two such pairs into an identifier.
    std::string name = "VDS_ttf";
    ASSERT_EQ (name.substr (0, 2), "VD");
    // Raising the first byte by 1 adds 31 to the hash after the next multiply, and lowering the
    // second by 31 takes it back: 31·(c0+1) + (c1−31) = 31·c0 + c1. The altered name hashes like
    // VDS_ttf, so lookup must also compare the name itself.
    name[0] = 'V' + 1;
    name[1] = 'D' - 31;

    int size = 7;
    EXPECT_EQ (BinaryData::getNamedResource (name.c_str(), size), nullptr);
    EXPECT_EQ (size, 0);
}
