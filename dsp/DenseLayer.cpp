/*
 * Loads the output layer's weights and bias from a model document.
 */
#include "DenseLayer.h"

#include <nlohmann/json.hpp>

void DenseLayer::loadWeights (const nlohmann::json& model)
{
    // Only row 0 of the weight matrix is read, since the layer has one output.
    const auto& weightRow = model.at (nlohmann::json::json_pointer ("/state_dict/lin.weight")).at (0);

    for (int j = 0; j < LstmLayer::hiddenSize; ++j)
        denseWeights[j] = weightRow.at (static_cast<size_t> (j)).get<float>();

    denseBias = model.at (nlohmann::json::json_pointer ("/state_dict/lin.bias")).at (0).get<float>();
}
