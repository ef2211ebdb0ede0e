#pragma once
// A list of texts, as list-holding controls keep their items.

#include <string>
#include <vector>

#include "Classes.h"

class TStrings : public TPersistent {
public:
    std::string ClassName() const override { return "TStrings"; }
    // Copies another list's texts, then notifies once.
    void Assign(const TPersistent* Source) override;

    int Count() const { return static_cast<int>(FItems.size()); }
    // Throws "List index out of bounds (n)" outside 0..Count-1.
    const std::string& Strings(int Index) const;
    // Each text keeps at most 255 characters. Add returns the new index.
    int Add(const std::string& S);
    void Insert(int Index, const std::string& S);
    void Delete(int Index);
    void Clear();

    // Called after any change of the list.
    TNotifyEvent OnChange;

private:
    void CheckIndex(int Index, int Limit) const;
    void Changed();
    std::vector<std::string> FItems;
};
