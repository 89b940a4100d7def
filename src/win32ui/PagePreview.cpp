#include "PagePreview.h"

#include <wincodec.h>

namespace {

constexpr const wchar_t* kPreviewClassName = L"ChengyePagePreview";

template <typename T>
struct TComRelease {
  T* Object = nullptr;
  TComRelease() = default;
  TComRelease(const TComRelease&) = delete;
  TComRelease& operator=(const TComRelease&) = delete;
  ~TComRelease() {
    if (Object) Object->Release();
  }
  // Gives the address of the inner pointer, as COM output parameters need. It releases nothing, so
  // use it only while the holder is empty.
  T** operator&() { return &Object; }
  T* operator->() const { return Object; }
};

}  // namespace

TPagePreview::~TPagePreview() = default;

void TPagePreview::Create(HWND parent, int id, const RECT& bounds) {
  static const bool registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = &TPagePreview::Procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    type.lpszClassName = kPreviewClassName;
    return RegisterClassExW(&type) != 0;
  }();
  (void)registered;
  window_ = CreateWindowExW(0, kPreviewClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
                            bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RECT client{};
  GetClientRect(window_, &client);
  hasBrowser_ = browser_.Create(window_, client);
}

LRESULT CALLBACK TPagePreview::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* preview = reinterpret_cast<TPagePreview*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (preview && message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    preview->Paint(dc);
    EndPaint(window, &paint);
    return 0;
  }
  if (preview && message == WM_LBUTTONDOWN) {
    SetFocus(window);
    return 0;
  }
  if (preview && (message == WM_SETFOCUS || message == WM_KILLFOCUS)) {
    // The pane is in the window's tab cycle: it shows when it has the focus.
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  }
  if (preview && message == WM_SIZE) {
    RECT client{};
    GetClientRect(window, &client);
    preview->browser_.Place(client);
    InvalidateRect(window, nullptr, TRUE);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool TPagePreview::WriteDocument(const std::wstring& document) {
  failure_.clear();
  if (!hasBrowser_ || !browser_.WriteDocument(document)) {
    if (hasBrowser_) browser_.Show(false);
    return false;
  }
  browser_.Show(true);
  return true;
}

bool TPagePreview::ShowImage(std::string_view bytes) {
  failure_.clear();
  const bool shown = !bytes.empty() && Decode(bytes);
  if (!shown) {
    width_ = height_ = 0;
    pixels_.clear();
  }
  InvalidateRect(window_, nullptr, TRUE);
  return shown;
}

void TPagePreview::ShowFailure(const std::wstring& text, HFONT font) {
  if (hasBrowser_) browser_.Show(false);
  width_ = height_ = 0;
  pixels_.clear();
  failure_ = text;
  failureFont_ = font;
  InvalidateRect(window_, nullptr, TRUE);
}

bool TPagePreview::Decode(std::string_view bytes) {
  TComRelease<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return false;
  TComRelease<IWICStream> stream;
  if (FAILED(factory->CreateStream(&stream))) return false;
  auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  if (FAILED(stream->InitializeFromMemory(data, static_cast<DWORD>(bytes.size())))) return false;
  TComRelease<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.Object, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
    return false;
  TComRelease<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, &frame))) return false;
  TComRelease<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter))) return false;
  if (FAILED(converter->Initialize(frame.Object, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return false;
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()))) return false;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  pixels_ = std::move(pixels);
  return true;
}

void TPagePreview::Paint(HDC dc) {
  RECT client{};
  GetClientRect(window_, &client);
  FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  PaintPage(dc, client);
  if (GetFocus() == window_) {
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    DrawFocusRect(dc, &inside);
  }
}

void TPagePreview::PaintPage(HDC dc, const RECT& client) {
  if (!failure_.empty()) {
    const HGDIOBJ before = SelectObject(dc, failureFont_ ? failureFont_ : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT area = client;
    DrawTextW(dc, failure_.c_str(), static_cast<int>(failure_.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, before);
    return;
  }
  if (pixels_.empty() || client.bottom <= 0) return;
  // As tall as the pane, as wide as the image's proportions make it.
  const int shownHeight = client.bottom;
  const int shownWidth = MulDiv(width_, shownHeight, height_);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, 0, 0, shownWidth, shownHeight, 0, 0, width_, height_, pixels_.data(), &info, DIB_RGB_COLORS,
                SRCCOPY);
}
