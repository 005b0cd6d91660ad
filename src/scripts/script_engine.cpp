// Least script engine: it binds entities and takes scripts, but plays no
// frames yet, so every script it is handed ends at once.
#include "scripts/script_engine.h"

namespace {

class LeastScriptEngine : public ScriptEngine {
 public:
  int EntityCount() const override { return SCRIPT_ENTITIES; }
  ScriptEntity* Entity(int index) override { return index >= 0 && index < SCRIPT_ENTITIES ? &entities_[index] : nullptr; }
  ScriptEntity* ExtraEntity(int index) override {
    return index >= 0 && index < SCRIPT_EXTRA_ENTITIES ? &extras_[index] : nullptr;
  }
  void SetHooks(ScriptCallHook, ScriptRandomHook) override {}
  void SetBankCallbacks(ScriptReadHook, ScriptLabelHook) override {}
  void SetSoundLabel(const char*) override {}
  bool LoadScript(const DSCRIPT_HEADER&, ScriptEntity* const*, int, ScriptBuffer* buffer) override {
    buffer->loaded = true;
    return true;
  }
  void ReleaseBuffer(ScriptBuffer* buffer) override { *buffer = ScriptBuffer{}; }
  int ReadSoundBank(const char*) override { return SCRIPT_READ_COMPLETE; }
  bool SoundBankKnows(const char*) override { return true; }
  bool LoadResource(const char*) override { return true; }
  bool SoundBankBusy() override { return false; }
  void HandLabel(const char*) override {}
  void HandBuffer(ScriptBuffer* buffer) override { buffer_ = buffer; }
  bool HasScript() override { return buffer_ && buffer_->loaded; }
  void Play() override {}
  void Stop() override { buffer_ = nullptr; }
  void Finish(int) override {}
  bool HasEnded() override { return true; }
  void SetPlayerSettings(int, int) override {}
  const uint8_t* CurrentScript() override { return nullptr; }
  const char* SubScriptName() override { return nullptr; }
  const char* VariationName(int*, int*) override { return nullptr; }
  bool FirstBufferLoading() override { return false; }
  void ReleaseEngineBuffer(int) override {}
  const char* CurrentItemName(int) override { return nullptr; }

 private:
  ScriptEntity entities_[SCRIPT_ENTITIES];
  ScriptEntity extras_[SCRIPT_EXTRA_ENTITIES];
  ScriptBuffer* buffer_ = nullptr;
};

ScriptEngine* installed = nullptr;

}  // namespace

ScriptEngine& SCRIPTENGINE_Get() {
  if (installed) return *installed;
  static LeastScriptEngine engine;
  return engine;
}

void SCRIPTENGINE_Set(ScriptEngine* engine) { installed = engine; }
