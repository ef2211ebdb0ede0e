/*
 * Translates key codes between Qt and the old desktop, both ways: the table first, then digits,
 * letters and function keys by range, and 0 for the rest.
 */
#include "KeyMap.h"

#include <Qt>

namespace {
struct Pair {
    int qt;
    std::uint16_t vk;
};
constexpr Pair Keys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},     {Qt::Key_Return, 0x0D},  {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},     {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},  {Qt::Key_Space, 0x20},   {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},     {Qt::Key_Home, 0x24},    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},   {Qt::Key_Down, 0x28},    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
};
}  // namespace

std::uint16_t VirtualKeyOf(int key)
{
    for (const Pair& p : Keys)
        if (p.qt == key)
            return p.vk;
    // Qt gives these keys their ASCII codes, as the old desktop does, so the value passes
    // unchanged: Key_A is 0x41 in both.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<std::uint16_t>(key);
    // F5 gives 0x70 + 4 = 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(0x70 + (key - Qt::Key_F1));
    return 0;
}

// The way back, for the tests' keys (declared in platform/testing/TestInput.cpp).
int QtKeyOf(std::uint16_t vk)
{
    // The first match wins: 0x0D is in the table twice and comes back as Key_Return, never
    // Key_Enter.
    for (const Pair& p : Keys)
        if (p.vk == vk)
            return p.qt;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk;
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    return 0;
}
