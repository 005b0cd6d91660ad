#include "automation/zyv_audio.h"

#include <iterator>
#include <new>

using namespace host::com;

namespace {
CZYVAudio* registeredAudio = nullptr;

constexpr DISPID kFirstId = 0x60020000;
}  // namespace

struct AudioMembers {
  static HRESULT song(const std::string& text, bool present, Variant* result) {
    if (!present) {
      resultText(result, nullptr);
      return S_OK;
    }
    BSTR wide = AnsiToWide(text.c_str());
    if (!wide) return E_OUTOFMEMORY;
    resultText(result, wide);
    return S_OK;
  }
  static CZYVAudio& of(DispatchObject& self) { return static_cast<CZYVAudio&>(self); }
};

const DispatchObject::Member CZYVAudio::kMembers[] = {
    {"GetSongArtist", kFirstId + 2, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       CZYVAudio& audio = AudioMembers::of(self);
       return AudioMembers::song(audio.artist, audio.hasSong, result);
     }},
    {"GetSongTitle", kFirstId + 3, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       CZYVAudio& audio = AudioMembers::of(self);
       return AudioMembers::song(audio.title, audio.hasSong, result);
     }},
    {"GetSongAlbum", kFirstId + 4, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       CZYVAudio& audio = AudioMembers::of(self);
       return AudioMembers::song(audio.album, audio.hasSong, result);
     }},
    {"SetQXSOSongCallback", kFirstId + 55, DISPATCH_METHOD, memberHandler<&CZYVAudio::SetQXSOSongCallback>},
    {"ClearQXSOSongCallback", kFirstId + 56, DISPATCH_METHOD, memberHandler<&CZYVAudio::ClearQXSOSongCallback>},
};

CZYVAudio::CZYVAudio() : DispatchObject(IID_IZYVAudio, kMembers, std::size(kMembers)) {
  if (!registeredAudio) registeredAudio = this;
}

CZYVAudio::~CZYVAudio() {
  if (registeredAudio == this) registeredAudio = nullptr;
  ClearQXSOSongCallback();
}

CZYVAudio* CZYVAudio::Create() { return new (std::nothrow) CZYVAudio(); }

CZYVAudio* CZYVAudio::Registered() { return registeredAudio; }

void CZYVAudio::SetSongInfo(const char* newArtist, const char* newTitle, const char* newAlbum) {
  artist = newArtist ? newArtist : "";
  title = newTitle ? newTitle : "";
  album = newAlbum ? newAlbum : "";
  hasSong = true;
}

void CZYVAudio::NotifySongCallback() {
  if (!songCallback) return;
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(dispatchIdOf(songCallback, "ShowNewSong", LOCALE_USER_DEFAULT, &id))) return;
  BSTR text = AnsiToWide((artist + "::" + album + "::" + title).c_str());
  if (!text) return;
  Variant argument = variantText(text);
  DispParams params = {&argument, 1};
  IDispatch* callback = songCallback;
  callback->AddRef();
  callback->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr);
  callback->Release();
  SysFreeString(text);
}

HRESULT CZYVAudio::SetQXSOSongCallback(IDispatch* callback) {
  if (callback) callback->AddRef();
  if (songCallback) songCallback->Release();
  songCallback = callback;
  return S_OK;
}

HRESULT CZYVAudio::ClearQXSOSongCallback() { return SetQXSOSongCallback(nullptr); }
