// TIcon: a picture with transparency behind an HICON.
#pragma once

#include "vcl/Graphics.h"

#include <string>

namespace vcl {

class TIcon : public TGraphic {
public:
    TIcon() = default;
    ~TIcon() override;
    // Takes a copy of another icon's picture; an empty icon or nil empties this one.
    void Assign(TPersistent* Source) override;

    int Width() const override;
    int Height() const override;
    bool Empty() const override { return FHandle == nullptr; }
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

    // The icon owns its handle: a new one replaces and destroys the old.
    HICON Handle() const { return FHandle; }
    void SetHandle(HICON Value);
    // Reads a picture file (ICO, PNG, or a ":/" resource); throws
    // EInvalidGraphic when it cannot.
    void LoadFromFile(const std::string& FileName);

private:
    HICON FHandle = nullptr;
};

}  // namespace vcl
