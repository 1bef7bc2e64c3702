// The settings dialog "FM Settings": the preset page "Memo" (the ten preset
// frequencies, edited in place and tuned) and the playlist page "PlayList"
// (the recordings of the record folder with playback, renaming, hiding and
// the choice of the folder). The FM graph is stopped while it is open.
#pragma once

#include "dshow/DSTrackBar.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <cstdint>
#include <string>

class TSetupDlg : public vcl::TForm {
public:
    explicit TSetupDlg(vcl::TComponent* AOwner);
    ~TSetupDlg() override;

    vcl::TPageControl* PageControl;
    vcl::TTabSheet* TabSheet1;
    vcl::TTabSheet* TabSheet2;
    vcl::TEdit* StorageDir;
    vcl::TButton* Button1;
    vcl::TListView* MemoListView;
    vcl::TListView* PlayListView;
    vcl::TGroupBox* GroupBox1;
    vcl::TButton* Button2;
    vcl::TGroupBox* GroupBox2;
    vcl::TSpeedButton* btnPlay;
    vcl::TSpeedButton* btnPause;
    vcl::TSpeedButton* btnStop;
    vcl::TLabel* LabelStartPosition;
    vcl::TLabel* LabelEndPosition;
    vcl::TLabel* LabelPlayPosition;
    vcl::TButton* Button3;
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TLabel* Label4;
    vcl::TLabel* Label5;
    vcl::TLabel* Label6;
    vcl::TLabel* Label7;
    vcl::TLabel* Label8;
    vcl::TLabel* Label9;
    vcl::TLabel* Label10;

    void FormCreate(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);

    // Preset page.
    void MemoListViewEdited(vcl::TObject* Sender, vcl::TListItem* Item, std::string& S);
    void MemoListViewDblClick(vcl::TObject* Sender);
    void MemoListViewKeyPress(vcl::TObject* Sender, char& Key);
    void Button2Click(vcl::TObject* Sender);

    // Hide list.
    void MarkDelFile(const std::string& Name);
    bool ReadDelFile(const std::string& Name);
    void DelAllFiles(vcl::TListView* ListView);

    // Playlist page.
    void LoadDirectory();
    void Button1Click(vcl::TObject* Sender);
    void PlayListViewDblClick(vcl::TObject* Sender);
    void PlayListViewKeyPress(vcl::TObject* Sender, char& Key);
    void PlayListViewKeyDown(vcl::TObject* Sender, WORD& Key, vcl::TShiftState Shift);
    void PlayListViewEdited(vcl::TObject* Sender, vcl::TListItem* Item, std::string& S);
    void btnPlayClick(vcl::TObject* Sender);
    void btnPauseClick(vcl::TObject* Sender);
    void btnStopClick(vcl::TObject* Sender);
    void TrackBarTimer(vcl::TObject* Sender, uint32_t CurrentPos, uint32_t StopPos);
    void Button3Click(vcl::TObject* Sender);
    void Button3KeyPress(vcl::TObject* Sender, char& Key);

    // The position bar (made by FormCreate).
    dspack::TDSTrackBar* TrackBar() const { return FTrackBar; }

private:
    void InitComponents();
    void Resume();
    dspack::TDSTrackBar* FTrackBar = nullptr;
    bool FSuspending = false;  // FormCreate stopped the FM graph and nothing has resumed it yet
};

extern TSetupDlg* SetupDlg;
