/*
 * Keeps texts in a vector and reports through Changed, which runs after the vector is updated, so
 * that a handler sees the new contents.
 */
#include "Strings.h"

#include "TextUtil.h"

void TStrings::Assign(const TPersistent* Source)
{
    auto* s = dynamic_cast<const TStrings*>(Source);
    if (!s) {
        TPersistent::Assign(Source);
        return;
    }
    // Copying a list onto itself changes nothing, so no notification goes out.
    if (s == this)
        return;
    FItems = s->FItems;
    Changed();
}

void TStrings::CheckIndex(int Index, int Limit) const
{
    // Limit itself is allowed: Insert passes Count() to permit appending, while reads and deletes
    // pass Count() - 1, which is -1 for an empty list and refuses every index.
    if (Index < 0 || Index > Limit)
        throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
}

const std::string& TStrings::Strings(int Index) const
{
    CheckIndex(Index, Count() - 1);
    return FItems[static_cast<size_t>(Index)];
}

int TStrings::Add(const std::string& S)
{
    Insert(Count(), S);
    return Count() - 1;
}

void TStrings::Insert(int Index, const std::string& S)
{
    CheckIndex(Index, Count());
    FItems.insert(FItems.begin() + Index, Utf8Left(S, 255));
    Changed();
}

void TStrings::Delete(int Index)
{
    CheckIndex(Index, Count() - 1);
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStrings::Clear()
{
    if (FItems.empty())
        return;
    FItems.clear();
    Changed();
}

void TStrings::Changed()
{
    if (OnChange)
        OnChange(this);
}
