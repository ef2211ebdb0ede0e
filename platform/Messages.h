#pragma once
// The queued message record and the old desktop's numbers of the messages
// that the message hook makes.

#include <cstdint>

#include "Types.h"

constexpr std::uint16_t WM_ACTIVATE = 0x0006;
constexpr std::uint16_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint16_t WM_NCACTIVATE = 0x0086;
constexpr std::uint16_t WM_KEYDOWN = 0x0100;
constexpr std::uint16_t WM_KEYUP = 0x0101;
constexpr std::uint16_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint16_t WM_SYSKEYUP = 0x0105;
constexpr std::uint16_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint16_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint16_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint16_t WM_MBUTTONDOWN = 0x0207;

// The fields start at zero, so a fresh record reads as WM_NULL. wParam has only 16 bits: a wider
// value loses its upper part when stored here.
struct TMsg {
    std::uint16_t hwnd = 0;
    std::uint16_t message = 0;
    std::uint16_t wParam = 0;
    std::int32_t lParam = 0;
    std::uint32_t time = 0;
    std::int16_t ptX = 0;
    std::int16_t ptY = 0;
};

// Mouse messages: x in the low 16 bits, y in the high 16 bits.
constexpr std::int32_t MakeLParam(int Lo, int Hi)
{
    // Lo is masked so that the sign bits of a negative value cannot spill into the upper half:
    // MakeLParam(-1, 2) gives 0x0002FFFF.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(Lo) & 0xFFFFu) | ((static_cast<std::uint32_t>(Hi) & 0xFFFFu) << 16));
}
// The halves come back unsigned, so an x packed as -1 reads as 65535 until it is cast to
// std::int16_t.
constexpr std::uint16_t LoWord(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu); }
constexpr std::uint16_t HiWord(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16); }
