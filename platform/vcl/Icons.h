// TIcon: a picture with transparency behind an HICON.
#pragma once

#include "vcl/Graphics.h"
#include "vcl/Streams.h"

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
    // The picture as an icon file (one 32-bit image with its mask), as a
    // form keeps it in "Icon.Data". Loading takes the largest image of the
    // file; a file that is not a sound icon raises EInvalidGraphic and
    // leaves the icon as it was. An empty stream empties the icon.
    void SaveToStream(TStream* Stream) const;
    void LoadFromStream(TStream* Stream);

protected:
    // "Data": the icon file, when there is a picture that differs from the
    // ancestor's.
    void DefineProperties(TFiler* Filer) override;

private:
    HICON FHandle = nullptr;
};

}  // namespace vcl
