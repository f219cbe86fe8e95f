#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One row of the model table, in the order the settings dialog lists the models.
struct CardModel {
    int family;             // 21, 22, 23, 31, 32, 33
    const char* name;       // "LM2100" ...
    const char* listEntry;  // "LM2100-0/1/2/3/4/5" ...
};

constexpr CardModel kCardModels[] = {
    {21, "LM2100", "LM2100-0/1/2/3/4/5"}, {22, "LM2200", "LM2200-0/1/2"},
    {23, "LM2300", "LM2300-1/2/3"},       {31, "LM3100", "LM3100-1/2/3/4/5"},
    {32, "LM3200", "LM3200-1/2"},         {33, "LM3300", "LM3300-1/2"},
};

constexpr int kNoFamily = -1;

// 21, 22, 23, 31, 32, 33, or -1 when the code names no family.
int GetCardFamily(std::uint16_t typeCode);

// The family a model text names: a model name (LM3100), an entry of the settings
// dialog's model list (LM3100-1/2/3/4/5) or a family code (31), in any case; nothing
// for any other text.
std::optional<int> ModelFamily(std::string_view text);

// Model name of a family code; empty for any other value.
std::string ModelName(int family);
