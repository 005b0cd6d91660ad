#pragma once
// The one interface of every family of match render resources (player
// models, uniforms, faces, crowd figures, coaches and referees): a manager
// requests its files, builds models and textures once they are loaded, hands
// out render objects built on them and releases everything at the end. The
// operations keep this slot order; those a manager does not implement do
// nothing or answer none.

class CMultipleFileLoader;
class CRenderFastModel;
class CRenderObj;

class RenderFileManager {
 public:
  virtual ~RenderFileManager() = default;
  // Opens the manager's file loader and requests its files.
  virtual void StartLoad() {}
  // Resolves the requests and builds the models and textures.
  virtual void Build() {}
  // The manager's resource for an index (a texture file, a model), or null.
  virtual void* GetResource(int) { return nullptr; }
  virtual void* GetSecondResource(int) { return nullptr; }
  // A new render object for an index, or the manager's existing one.
  virtual CRenderObj* CreateInstance(int) { return nullptr; }
  virtual CRenderObj* CreateInstanceByName(const char*) { return nullptr; }
  virtual void ReleaseTextures() {}
  virtual void ReleaseModels() {}
  // Called with every render object the manager creates.
  virtual void OnInstanceCreated(CRenderObj*) {}
  // The class name of the load-timing prints.
  virtual const char* GetName() const = 0;

 protected:
  RenderFileManager() = default;
  RenderFileManager(const RenderFileManager&) = delete;
  RenderFileManager& operator=(const RenderFileManager&) = delete;
};

// Requests the two members of the split model NAME: "NAME.ord" (model
// placement) and "NAME.orl" (list placement).
void RENDERFILE_RequestSplitModel(CMultipleFileLoader& loader, const char* name);
// The split model NAME (members "NAME.ord" and "NAME.orl" among the loader's
// resolved requests), owning both blocks, its list block kept in *list; null
// (the blocks freed, reported naming the archive) when either is missing.
CRenderFastModel* RENDERFILE_BuildSplitModel(CMultipleFileLoader& loader, const char* name, const char* archive,
                                             void** list);
