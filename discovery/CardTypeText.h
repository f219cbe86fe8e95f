#pragma once

#include <cstdint>
#include <string>

#include "res/StringTable.h"

// "LM2100-1 Serial+Network" and the like, interface names in the current language.
std::string DescribeCardType(std::uint16_t typeCode);
std::string DescribeCardType(std::uint16_t typeCode, Language language);
