// Colours, fonts, brushes, canvases and pictures, over the DCs and bitmaps
// of the Win32 layer.
#pragma once

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win32/Windows.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pellumo::win32 {
struct Surface;
}

namespace vcl {

// A COLORREF, or a system colour (0x80000000 | index) resolved by ColorToRGB.
using TColor = int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clWindowFrame = static_cast<TColor>(0x80000006);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
inline constexpr TColor clGrayText = static_cast<TColor>(0x80000011);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014);

COLORREF ColorToRGB(TColor Color);

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
inline constexpr TFontStyle fsBold = TFontStyle::fsBold;
inline constexpr TFontStyle fsItalic = TFontStyle::fsItalic;
inline constexpr TFontStyle fsUnderline = TFontStyle::fsUnderline;
inline constexpr TFontStyle fsStrikeOut = TFontStyle::fsStrikeOut;

class TFont : public TPersistent {
public:
    void Assign(TPersistent* Source) override;
    // Charset, Color, Height, Name and Style, as a form keeps a font.
    void DefineProperties(TFiler* Filer) override;

    std::string Name() const { return FName; }
    void SetName(const std::string& Value);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    // In points at 96 pixels per inch, rounded as MulDiv rounds.
    int Size() const { return -(FHeight * 72 + (FHeight < 0 ? -48 : 48)) / 96; }
    void SetSize(int Value) { SetHeight(-(Value * 96 + 36) / 72); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    BYTE Charset = DEFAULT_CHARSET;

    TNotifyEvent OnChange;

private:
    void Changed();
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
};

enum class TBrushStyle { bsSolid, bsClear };

class TBrush : public TPersistent {
public:
    void Assign(TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    TNotifyEvent OnChange;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

class TGraphic;

// Draws on a DC. A canvas of a bitmap owns a memory DC; a control's canvas
// borrows the DC of the paint in progress. Lock/Unlock guard a canvas that
// another thread draws on as well.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    TFont* Font() const { return FFont.get(); }
    TBrush* Brush() const { return FBrush.get(); }

    // The DC, with the canvas's font, text colour and brush made its own, so
    // that GDI calls on it (DrawText) draw as the canvas would.
    HDC Handle() const;
    void SetHandle(HDC Value);

    void FillRect(const TRect& Rect);
    void TextOut(int X, int Y, const std::string& Text);
    void TextRect(const TRect& Rect, int X, int Y, const std::string& Text);
    int TextWidth(const std::string& Text);
    int TextHeight(const std::string& Text);
    SIZE TextExtent(const std::string& Text);
    // Copies Source's SourceRect onto Dest (scaled when the sizes differ).
    void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);
    void Draw(int X, int Y, TGraphic* Graphic);
    TColor Pixels(int X, int Y);
    void SetPixel(int X, int Y, TColor Color);

    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

    // Where the canvas's (0, 0) lies on the DC, and what it may touch;
    // for graphic controls painted on their parent.
    void SetOrigin(int X, int Y) { FOrigin = TPoint{X, Y}; }
    void SetClip(const TRect* Clip);

    TNotifyEvent OnChange;

protected:
    std::shared_ptr<pellumo::win32::Surface> Target() const;
    RECT ToDevice(const TRect& r) const;
    const RECT* DeviceClip() const;
    void Changed();

private:
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    HDC FHandle = nullptr;
    TPoint FOrigin;
    bool FHasClip = false;
    RECT FClip{};
    std::recursive_mutex FLock;
};

class TGraphic : public TPersistent {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    TNotifyEvent OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

enum class TPixelFormat { pfDevice, pf8bit, pf24bit, pf32bit };

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(TPersistent* Source) override;

    int Width() const override;
    int Height() const override;
    void SetWidth(int Value) { SetSize(Value, Height()); }
    void SetHeight(int Value) { SetSize(Width(), Value); }
    void SetSize(int AWidth, int AHeight);
    bool Empty() const override { return Width() == 0 || Height() == 0; }
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value);
    HBITMAP Handle() const { return FHandle; }
    // Drops the picture: the bitmap becomes empty.
    void Dormant() { SetSize(0, 0); }
    TCanvas* Canvas();
    // Reads a picture file (BMP, PNG); throws EInvalidGraphic when it cannot.
    // The picture's transparency is kept beside its pixels until the bitmap
    // is drawn on.
    void LoadFromFile(const std::string& FileName);
    std::shared_ptr<pellumo::win32::Surface> Surface() const { return FSurface; }
    // Draws over what is there: with the transparency the picture was read
    // with, else with the colour of its bottom-left pixel left out.
    void DrawTransparent(TCanvas* ACanvas, const TRect& Rect);

private:
    std::shared_ptr<pellumo::win32::Surface> FSurface;
    // One opacity per pixel as read from the file; empty when opaque.
    std::vector<uint8_t> FAlpha;
    HBITMAP FHandle = nullptr;
    TPixelFormat FPixelFormat = TPixelFormat::pfDevice;
    std::unique_ptr<TCanvas> FCanvas;
    HDC FCanvasDC = nullptr;
};

class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    void Assign(TPersistent* Source) override;

    // The bitmap, created empty on first use (it replaces an icon).
    TBitmap* Bitmap();
    // The icon or the bitmap that the picture holds, or nullptr.
    TGraphic* Graphic() const;
    int Width() const { return Graphic() ? Graphic()->Width() : 0; }
    int Height() const { return Graphic() ? Graphic()->Height() : 0; }
    void LoadFromFile(const std::string& FileName);
    TNotifyEvent OnChange;

private:
    void Changed();
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<class TIcon> FIcon;  // a picture assigned from an icon keeps its transparency
};

}  // namespace vcl
