#pragma once
// The scene load's arena: the nine components made with every flag, handed to
// the arena file loader in loading order with the match's arena info, and
// kept by one render object of the scene (it draws nothing; deleting it
// destroys the components). Installed as the scene's arena factory.

class CHRScene;
class CRenderObj;

// rinkKind: bits 17-18 of the match settings word. Null when no room.
CRenderObj* RENDER_MakeArena(CHRScene* scene, int rinkKind);
