#pragma once
// The standard label.

#include "Controls.h"

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    std::string ClassName() const override { return "TLabel"; }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);

    // The DrawText format that painting and sizing use.
    unsigned TextFormat() const;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    // Fits the size to the caption when AutoSize is on.
    virtual void AdjustBounds();

private:
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FShowAccelChar = true;
};

// ---------------------------------------------------------------- edit box and combo box

#include <memory>

#include "Strings.h"

// A single-line text box. Its text is the control's own (not the caption);
// line breaks that are pasted or set become blanks, so it stays one line.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    std::string ClassName() const override { return "TEdit"; }

    std::string Text() const;
    void SetText(const std::string& Value);
    // With AutoSize the height follows the font.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    TNotifyEvent OnChange;

protected:
    void FontChanged() override;
    void ColorChanged() override;
    void Loaded() override;

private:
    void AdjustHeight();
    bool FAutoSize = true;
};

// An editable drop-down list: the user picks one of the items or types any text.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;
    std::string ClassName() const override { return "TComboBox"; }

    // Changing the items leaves the text as it is.
    TStrings* Items() { return FItems.get(); }
    const TStrings* Items() const { return FItems.get(); }
    void SetItems(const TStrings* Value) { FItems->Assign(Value); }
    std::string Text() const;
    void SetText(const std::string& Value);
    // Pixels of one line in the drop-down list.
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);

    // The text was typed or an item was picked.
    TNotifyEvent OnChange;

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    void ItemsChanged();
    std::unique_ptr<TStrings> FItems;
    int FItemHeight = 16;
};
