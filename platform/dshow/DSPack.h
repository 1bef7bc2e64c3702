// The DirectShow component pack's graph and filter components: TFilterGraph
// (a filter graph manager, in capture mode with a capture graph builder) and
// TFilter (a filter made from a device moniker that joins its graph by name).
#pragma once

#include "dshow/DShow.h"
#include "vcl/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TComponent;
}

namespace pellumo::dshow {
class FilterGraphManager;
}

namespace dspack {

enum TGraphMode { gmNormal, gmCapture };
enum TGraphState { gsUninitialized, gsStopped, gsPaused, gsPlaying };

class TFilter;

class TFilterGraph : public vcl::TObject {
public:
    // The owner is recorded; the creator frees the component.
    explicit TFilterGraph(vcl::TComponent* AOwner = nullptr);
    ~TFilterGraph() override;

    vcl::TComponent* Owner() const { return FOwner; }

    // True: a filter graph manager (and in gmCapture a capture graph builder
    // attached to it) is created and the attached TFilter components' filters join it.
    // False: the graph is stopped, emptied and released.
    bool Active() const { return FGraph != nullptr; }
    void SetActive(bool value);
    // Takes effect at the next activation.
    TGraphMode Mode() const { return FMode; }
    void SetMode(TGraphMode value) { FMode = value; }
    // Kept for the graph inspection tools of the original platform; there are none here.
    bool GraphEdit() const { return FGraphEdit; }
    void SetGraphEdit(bool value) { FGraphEdit = value; }

    // IGraphBuilder, IFilterGraph, IMediaControl and IMediaSeeking of the graph,
    // ICaptureGraphBuilder2 in gmCapture; E_NOINTERFACE while inactive.
    HRESULT QueryInterface(REFIID riid, void** ppv);

    // IMediaControl::Run succeeded (any success code).
    bool Play();
    // IMediaControl::Pause returned S_OK.
    bool Pause();
    // IMediaControl::Stop returned S_OK.
    bool Stop();
    // Stops the graph, disconnects every pin and removes every filter that does
    // not belong to an attached TFilter component.
    void ClearGraph();
    // IGraphBuilder::RenderFile with no play list.
    HRESULT RenderFile(const std::wstring& fileName);

    // Milliseconds through IMediaSeeking; 0 where the graph has nothing to seek.
    int Duration();
    int Position();
    void SetPosition(int milliseconds);
    int StopPosition();
    TGraphState State();

    // A filter of the running graph had to give up (a write the disk
    // refused); comes on the GUI thread with the reason.
    std::function<void(vcl::TObject* Sender, HRESULT Result)> OnGraphErrorAbort;

private:
    friend class TFilter;
    void Attach(TFilter* filter);
    void Detach(TFilter* filter);

    vcl::TComponent* FOwner;
    TGraphMode FMode = gmNormal;
    bool FGraphEdit = false;
    pellumo::dshow::FilterGraphManager* FGraph = nullptr;
    ComPtr<ICaptureGraphBuilder2> FBuilder;
    std::vector<TFilter*> FFilters;  // attached components, in order of attachment
    // Cleared when the component goes, so an event still on its way is dropped.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The device a TFilter is made from.
class TBaseFilter {
public:
    IMoniker* Moniker() const { return FMoniker.Get(); }
    // Attached to an active graph, the filter is made again from the new moniker.
    void SetMoniker(IMoniker* moniker);

private:
    friend class TFilter;
    explicit TBaseFilter(TFilter* owner) : FOwner(owner) {}
    TFilter* FOwner;
    ComPtr<IMoniker> FMoniker;
};

class TFilter : public vcl::TObject {
public:
    explicit TFilter(vcl::TComponent* AOwner = nullptr);
    ~TFilter() override;

    vcl::TComponent* Owner() const { return FOwner; }
    // The name under which the filter joins the graph.
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) { FName = value; }

    TBaseFilter* BaseFilter() { return &FBaseFilter; }
    TFilterGraph* FilterGraph() const { return FGraph; }
    // Attaching to an active graph makes the filter from the moniker and adds it to the graph.
    void SetFilterGraph(TFilterGraph* graph);

    // Interfaces of the filter (IBaseFilter, IKsPropertySet, ...); E_NOINTERFACE without one.
    HRESULT QueryInterface(REFIID riid, void** ppv);

private:
    friend class TFilterGraph;
    friend class TBaseFilter;
    void Join();
    void Leave();
    IBaseFilter* Filter() const { return FFilter.Get(); }

    vcl::TComponent* FOwner;
    std::string FName;
    TBaseFilter FBaseFilter{this};
    TFilterGraph* FGraph = nullptr;
    ComPtr<IBaseFilter> FFilter;
};

}  // namespace dspack
