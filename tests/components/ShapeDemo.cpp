// A borderless form of 400 x 120 in one known colour, shaped by the mask
// stored in the file named on the command line; the shape test takes a
// picture of it.
#include "components/ShapeImage.h"
#include "vcl/Forms.h"

#include <fstream>

using namespace components;
using namespace vcl;

namespace {

std::string maskFile;

class TShapeForm : public TForm {
public:
    explicit TShapeForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Shape Demo");
        SetBounds(100, 100, 400, 120);
        Image = new TShapeImage(this);
        Image->SetParent(this);
        TBitmap* skin = Image->Picture()->Bitmap();
        skin->SetSize(400, 120);
        skin->Canvas()->Brush()->SetColor(RGB(0, 200, 0));
        skin->Canvas()->FillRect(Rect(0, 0, 400, 120));
        std::ifstream mask(maskFile, std::ios::binary);
        Image->GetMask()->ReadData(mask);
        Image->Loaded();
    }
    TShapeImage* Image;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    maskFile = argv[1];
    Application->Initialize();
    TShapeForm* form;
    Application->CreateForm(form);
    Application->Run();
    return 0;
}
