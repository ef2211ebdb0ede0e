#pragma once
// The component model: objects, persistent objects, and components that own
// other components and free them, newest first, when they go.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Types.h"

// The one way tests see inside a class: a class that must open up to them
// names TTestAccess<itself> its friend, and the specialisation that says
// what it opens lives with the tests (platform/testing/TestAccess.h for the
// platform's classes, tests/unit/ProgramAccess.h for the components' and forms').
template <class T>
struct TTestAccess;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Something a form stores and that can take another object's value.
class TPersistent : public TObject {
public:
    // The generic copy refuses: a class that can copy overrides it.
    virtual void Assign(const TPersistent* Source);
    virtual std::string ClassName() const { return "TPersistent"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csDesigning = 1u << 1,
    csDestroying = 1u << 2,
};

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    std::int32_t Tag() const { return FTag; }
    void SetTag(std::int32_t Value) { FTag = Value; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }

    unsigned ComponentState() const { return FComponentState; }
    // No form designer exists here, so only tests set it.
    bool Designing() const { return (FComponentState & csDesigning) != 0; }
    bool Loading() const { return (FComponentState & csLoading) != 0; }
    bool Destroying() const { return (FComponentState & csDestroying) != 0; }

    // Designed data: BeginLoad marks this component and all it owns as
    // loading; EndLoad clears the mark and tells each of them, owner last,
    // that its stored data are complete.
    void BeginLoad();
    void EndLoad();

    std::string ClassName() const override { return "TComponent"; }

protected:
    // Load completion: the form that holds this component has read its data.
    virtual void Loaded() {}
    // Frees every owned component, newest first.
    void DestroyComponents();

private:
    friend struct TTestAccess<TComponent>;
    // Marks this component and those it owns, and those it will own.
    void SetDesigning(bool Value);
    void InsertComponent(TComponent* C);
    void RemoveComponent(TComponent* C);

    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::int32_t FTag = 0;
    std::string FName;
    unsigned FComponentState = 0;
};
