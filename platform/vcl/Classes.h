// TPersistent, TComponent with its owner tree, and the small types of the
// class library's Classes and Types units.
#pragma once

#include "vcl/Object.h"
#include "win32/Windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

struct TPoint {
    int X = 0, Y = 0;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

// A small set over an enumeration, as Delphi's set types.
template <class E>
class TSet {
public:
    TSet() = default;
    TSet(std::initializer_list<E> items) {
        for (E e : items) Include(e);
    }
    void Include(E e) { FBits |= Bit(e); }
    void Exclude(E e) { FBits &= ~Bit(e); }
    bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TSet&) const = default;
    // Bit k for the member of ordinal k, as a stored set holds it.
    uint64_t Bits() const { return FBits; }
    static TSet FromBits(uint64_t Bits) {
        TSet s;
        s.FBits = Bits;
        return s;
    }

private:
    static uint64_t Bit(E e) { return uint64_t(1) << static_cast<int>(e); }
    uint64_t FBits = 0;
};

enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
inline constexpr TShiftStateItem ssShift = TShiftStateItem::ssShift;
inline constexpr TShiftStateItem ssAlt = TShiftStateItem::ssAlt;
inline constexpr TShiftStateItem ssCtrl = TShiftStateItem::ssCtrl;
inline constexpr TShiftStateItem ssLeft = TShiftStateItem::ssLeft;
inline constexpr TShiftStateItem ssRight = TShiftStateItem::ssRight;
inline constexpr TShiftStateItem ssMiddle = TShiftStateItem::ssMiddle;
inline constexpr TShiftStateItem ssDouble = TShiftStateItem::ssDouble;

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TFiler;
class TReader;
class TWriter;

class TPersistent : public TObject {
public:
    virtual void Assign(TPersistent* Source);
    // The properties this object keeps in a form's stream (vcl/Streams.h).
    virtual void DefineProperties(TFiler* Filer) { (void)Filer; }
};

enum class TComponentStateItem { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem>;
enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    void BeforeDestruction() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
    TComponent* FindComponent(const std::string& AName) const;

    std::string Name;
    intptr_t Tag = 0;
    const TComponentState& ComponentState() const { return FComponentState; }

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Loaded runs once the component's properties are all set (after the form
    // has built its components).
    virtual void Loaded();
    // Loaded for this component and all it owns, children first.
    void LoadedTree();
    // AComponent's destruction will reach this component's Notification
    // (opRemove); the link goes whichever of the two goes first.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation) { (void)AComponent, (void)Operation; }
    TComponentState FComponentState;

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
};

}  // namespace vcl
