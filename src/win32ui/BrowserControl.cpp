#include "BrowserControl.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <oleauto.h>

#include "BrowserEvents.h"

namespace {

// A COM pointer released when it goes.
template <typename T>
class TComPtr {
 public:
  TComPtr() = default;
  // Not copyable: two holders of one reference would release it twice.
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  ~TComPtr() { Reset(); }
  void Reset() {
    if (object_) object_->Release();
    object_ = nullptr;
  }
  // Releases the present object before giving out the slot, so one variable can take several
  // queries in a row without a leak; WriteDocument asks for its document three times this way.
  T** Out() {
    Reset();
    return &object_;
  }
  // For calls that return a void pointer. The cast checks nothing, so the interface id passed
  // beside it has to be the one of T.
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  T* operator->() const { return object_; }
  T* Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// DISPID of the control's Silent property.
constexpr DISPID kSilent = 551;

}  // namespace

// The control's site in the window: what an OLE control asks of its
// container to show itself in place, and the sink of its events.
class TBrowserControl::TSite final : public IOleClientSite,
                                     public IOleInPlaceSite,
                                     public IOleInPlaceFrame,
                                     public IDispatch {
 public:
  explicit TSite(HWND parent) : parent_(parent) {}

  // A failure at any step returns at once with the pointers gained so far still held; the owner
  // then calls Close, which copes with a half-made site.
  bool Create(const RECT& bounds) {
    bounds_ = bounds;
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, control_.OutVoid())))
      return false;
    // Comes before activation, since the control turns to its site for the window and the
    // rectangles.
    if (FAILED(control_->SetClientSite(this))) return false;
    // Activation calls back into GetWindow and GetWindowContext, which answer from parent_ and
    // bounds_; both must be set by now.
    if (FAILED(control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent_, &bounds_))) return false;
    if (FAILED(control_->QueryInterface(IID_IWebBrowser2, browser_.OutVoid()))) return false;
    // Sink and silence are set up before the first navigation, so they are in place when the page
    // loads. Neither step can make Create fail.
    ListenToEvents();
    MakeSilent();
    BSTR blank = SysAllocString(L"about:blank");
    browser_->Navigate(blank, nullptr, nullptr, nullptr, nullptr);
    SysFreeString(blank);
    return true;
  }

  // Breaks the circle of references: the connection point and the control hold this site while the
  // site holds them. Each pointer is tested, so it also works after a Create that stopped halfway,
  // and a cookie of 0 means there is no connection to undo.
  void Close() {
    if (events_ && cookie_) events_->Unadvise(cookie_);
    events_.Reset();
    browser_.Reset();
    if (control_) {
      control_->Close(OLECLOSE_NOSAVE);
      control_->SetClientSite(nullptr);
    }
    control_.Reset();
  }

  void Place(const RECT& bounds) {
    // Kept even when there is no control to move, because GetWindowContext hands out the same
    // rectangle.
    bounds_ = bounds;
    TComPtr<IOleInPlaceObject> inPlace;
    if (control_ && SUCCEEDED(control_->QueryInterface(IID_IOleInPlaceObject, inPlace.OutVoid())))
      inPlace->SetObjectRects(&bounds_, &bounds_);
  }

  // Sets the control's own Visible property and then the state of its window as well; SW_SHOWNA
  // shows that window without activating it.
  void Show(bool shown) {
    if (browser_) browser_->put_Visible(shown ? VARIANT_TRUE : VARIANT_FALSE);
    HWND window = nullptr;
    TComPtr<IOleWindow> oleWindow;
    if (control_ && SUCCEEDED(control_->QueryInterface(IID_IOleWindow, oleWindow.OutVoid())) &&
        SUCCEEDED(oleWindow->GetWindow(&window)) && window)
      ShowWindow(window, shown ? SW_SHOWNA : SW_HIDE);
  }

  bool WriteDocument(const std::wstring& html) {
    TComPtr<IHTMLDocument2> document;
    if (!Document(document)) return false;
    document->clear();
    if (!Document(document)) return false;
    // The document's write takes an array of variants; this one has a single element, the whole
    // text.
    SAFEARRAY* pieces = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    if (!pieces) return false;
    VARIANT* piece = nullptr;
    SafeArrayAccessData(pieces, reinterpret_cast<void**>(&piece));
    piece->vt = VT_BSTR;
    // The length is passed explicitly, so the text is copied in full even if it contains null
    // characters.
    piece->bstrVal = SysAllocStringLen(html.data(), static_cast<UINT>(html.size()));
    SafeArrayUnaccessData(pieces);
    document->write(pieces);
    SafeArrayDestroy(pieces);  // frees the text too
    if (!Document(document)) return false;
    document->close();
    return true;
  }

  // IUnknown: the site lives as long as the window's preview.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    // The bases each have their own table of methods, so every answer is cast to the matching one.
    // IUnknown has to give the same pointer each time, as COM compares objects by it; IOleWindow
    // is a base of both the in-place site and the frame, and the site's is the one given. The
    // event interface is a pure dispatch interface, hence IDispatch.
    if (id == IID_IUnknown || id == IID_IOleClientSite)
      *object = static_cast<IOleClientSite*>(this);
    else if (id == IID_IOleWindow || id == IID_IOleInPlaceSite)
      *object = static_cast<IOleInPlaceSite*>(this);
    else if (id == IID_IOleInPlaceUIWindow || id == IID_IOleInPlaceFrame)
      *object = static_cast<IOleInPlaceFrame*>(this);
    else if (id == IID_IDispatch || id == DIID_DWebBrowserEvents2)
      *object = static_cast<IDispatch*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // The caller receives a reference of its own and must release it.
    AddRef();
    return S_OK;
  }
  // A plain counter without interlocking: references may be taken and released on one thread only.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Held in a local because the member is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow and IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    // A frame without menus or toolbars to share.
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out counts as a reference, which the control releases.
    AddRef();
    *document = nullptr;
    *position = bounds_;
    *clip = bounds_;
    info->fMDIApp = FALSE;
    // The top-level window above parent_, which may itself be a child pane.
    info->hwndFrame = GetAncestor(parent_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override {
    // The rectangle the control asks for is granted as it is, and sent back to it through
    // SetObjectRects.
    Place(*rect);
    return S_OK;
  }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no menus, tools or status
  // line to lend the control.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says that the frame did not use the keystroke.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the control's events. Only a new window is answered, with
  // a refusal; everything else the page does stays in its own place.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (parameters) RefuseNewWindow(member, *parameters);
    return S_OK;
  }

 private:
  // Gets the current document, first releasing the one the caller's pointer held. The call may
  // succeed and still give no object, so the pointer is tested besides the result.
  bool Document(TComPtr<IHTMLDocument2>& document) {
    TComPtr<IDispatch> shown;
    if (!browser_ || FAILED(browser_->get_Document(shown.Out())) || !shown) return false;
    return SUCCEEDED(shown->QueryInterface(IID_IHTMLDocument2, document.OutVoid())) && document;
  }

  void MakeSilent() {
    // The Silent property by its dispatch id, as a 16-bit true.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    // A property put has to name its value with this id, so the one argument is also counted as
    // the one named argument.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{&value, &named, 1, 1};
    browser_->Invoke(kSilent, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &parameters, nullptr, nullptr,
                     nullptr);
  }

  // Any failure here leaves cookie_ at 0, and Close then skips Unadvise. The cast picks one of the
  // site's several IUnknown bases; a bare `this` would be ambiguous.
  void ListenToEvents() {
    TComPtr<IConnectionPointContainer> points;
    if (FAILED(control_->QueryInterface(IID_IConnectionPointContainer, points.OutVoid()))) return;
    if (FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, events_.Out()))) return;
    events_->Advise(static_cast<IDispatch*>(this), &cookie_);
  }

  // Starts at 1 for the TBrowserControl that made the site; the control's references come on top.
  ULONG references_ = 1;
  HWND parent_;
  RECT bounds_{};
  TComPtr<IOleObject> control_;
  TComPtr<IWebBrowser2> browser_;
  TComPtr<IConnectionPoint> events_;
  DWORD cookie_ = 0;
};

TBrowserControl::TBrowserControl() = default;

TBrowserControl::~TBrowserControl() {
  if (!site_) return;
  // Makes the control drop its references first; the Release that follows gives up the owner's,
  // and the site deletes itself when the last one goes.
  site_->Close();
  site_->Release();
}

bool TBrowserControl::Create(HWND parent, const RECT& bounds) {
  site_ = new TSite(parent);
  if (site_->Create(bounds)) return true;
  site_->Close();
  site_->Release();
  // Cleared so that Place, Show and WriteDocument find no site after a failed Create.
  site_ = nullptr;
  return false;
}

void TBrowserControl::Place(const RECT& bounds) {
  if (site_) site_->Place(bounds);
}

void TBrowserControl::Show(bool shown) {
  if (site_) site_->Show(shown);
}

bool TBrowserControl::WriteDocument(const std::wstring& html) { return site_ && site_->WriteDocument(html); }
