// The skin picture of a borderless form: TShapeImage fills its form with the
// picture, gives the form's window the shape of its mask and lets the user
// drag the form by the picture. TShapeRegion holds the mask and its stored
// form "Mask.Data": a 32-bit length N, then N bytes of a Win32 RGNDATA block.
#pragma once

#include "vcl/ExtCtrls.h"
#include "win32/Windows.h"

#include <istream>
#include <memory>
#include <ostream>

namespace components {

class TShapeImage;

class TShapeRegion : public vcl::TPersistent {
public:
    explicit TShapeRegion(TShapeImage* AOwner);
    ~TShapeRegion() override;

    // The mask's own region; 0 = no mask.
    HRGN Region() const { return FRegion; }
    // Data nil empties the mask; data the system refuses leaves it empty.
    void SetRegionData(const void* Data, int Size);
    // The mask takes a copy; the caller keeps its handle. 0 empties the mask.
    void SetRegion(HRGN Region);

    // The binary property "Data", read from and written to the property's
    // bytes. A stored length larger than the bytes that follow is refused:
    // the mask becomes empty.
    void ReadData(std::istream& Stream);
    void WriteData(std::ostream& Stream) const;

private:
    HRGN FRegion = nullptr;
    TShapeImage* FOwner;
};

class TShapeImage : public vcl::TImage {
public:
    explicit TShapeImage(vcl::TComponent* AOwner);
    ~TShapeImage() override;

    void Loaded() override;
    void SetParent(vcl::TWinControl* AParent) override;

    TShapeRegion* GetMask() const { return FMask.get(); }
    // Takes the given mask's region as a copy (the caller keeps its object),
    // then applies the mask; nil only applies the current one.
    void SetMask(TShapeRegion* Value);
    bool Moveable() const { return FMoveable; }
    void SetMoveable(bool Value) { FMoveable = Value; }

    // Gives the parent form's window a copy of the mask's region (an empty
    // mask makes it rectangular). Nothing while designing or without parent.
    void ApplyMask();

    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
    void MouseMove(vcl::TShiftState Shift, int X, int Y) override;

private:
    void PictureChange(vcl::TObject* Sender);

    bool FMoveable = true;
    int FDownX = 0, FDownY = 0;
    std::unique_ptr<TShapeRegion> FMask;
};

}  // namespace components
