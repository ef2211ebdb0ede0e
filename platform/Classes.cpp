/*
 * Keeps the ownership tree of components: a constructor enters the new component in its owner's
 * list, and a destructor first frees what the component owns, then takes it off that list. Design
 * and loading marks travel down the same tree. Since owned components are freed with delete, they
 * must be allocated with new.
 */
#include "Classes.h"

#include <algorithm>

void TPersistent::Assign(const TPersistent* Source)
{
    const std::string from = Source ? Source->ClassName() : std::string("nil");
    throw Exception("Cannot assign a " + from + " to a " + ClassName());
}

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FComponentState |= csDestroying;
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    // The last entry is read afresh on each pass, because a destructor may also take other
    // components off the list.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        // The child's destructor removes it from the list through RemoveComponent.
        delete last;
    }
}

void TComponent::InsertComponent(TComponent* C)
{
    C->FOwner = this;
    FComponents.push_back(C);
    // What a designer edits is designed from its creation on.
    if (Designing())
        C->SetDesigning(true);
}

void TComponent::RemoveComponent(TComponent* C)
{
    auto it = std::find(FComponents.begin(), FComponents.end(), C);
    if (it != FComponents.end())
        FComponents.erase(it);
    C->FOwner = nullptr;
}

void TComponent::SetDesigning(bool Value)
{
    if (Value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~csDesigning;
    for (TComponent* c : FComponents)
        c->SetDesigning(Value);
}

void TComponent::BeginLoad()
{
    FComponentState |= csLoading;
    for (TComponent* c : FComponents)
        c->BeginLoad();
}

void TComponent::EndLoad()
{
    // Copy: a Loaded handler may create or free components.
    const std::vector<TComponent*> owned = FComponents;
    for (TComponent* c : owned)
        c->EndLoad();
    // Cleared before Loaded runs, so the handler already sees Loading() as false.
    FComponentState &= ~csLoading;
    Loaded();
}
