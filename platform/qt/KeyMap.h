#pragma once
// Platform-private: the old desktop's virtual key codes for Qt's keys.

#include <cstdint>

std::uint16_t VirtualKeyOf(int QtKey);
