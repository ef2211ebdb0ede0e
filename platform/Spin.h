#pragma once
// The spin edit: a number field with arrow buttons.

#include <cstdint>

#include "Controls.h"

class TSpinEdit : public TWinControl {
public:
    explicit TSpinEdit(TComponent* AOwner);
    ~TSpinEdit() override;
    std::string ClassName() const override { return "TSpinEdit"; }

    // The range applies only when the two differ.
    std::int32_t MinValue() const { return FMinValue; }
    void SetMinValue(std::int32_t Value);
    std::int32_t MaxValue() const { return FMaxValue; }
    void SetMaxValue(std::int32_t Value);
    std::int32_t Increment() const { return FIncrement; }
    void SetIncrement(std::int32_t Value);

    // The text as a 32-bit number, or MinValue when it is none.
    std::int32_t Value() const;
    // Brought into the range first, then shown as the text.
    void SetValue(std::int32_t Value);
    std::string Text() const;
    void SetText(const std::string& Value);

    // What the arrow buttons and the Up and Down keys do: Steps times
    // Increment up (down when negative), through Value, so within the range.
    void StepBy(int Steps);

    TNotifyEvent OnChange;

protected:
    void FontChanged() override;
    void ColorChanged() override;
    // Leaving the field brings a number into the range; other text stays.
    void DoExit() override;

private:
    std::int32_t Clamped(std::int64_t Value) const;
    std::int32_t FMinValue = 0;
    std::int32_t FMaxValue = 0;
    std::int32_t FIncrement = 1;
};
