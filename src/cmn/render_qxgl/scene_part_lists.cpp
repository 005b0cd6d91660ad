// Makes the standard kinds: the scene's own part and request classes are not built yet.
#include "cmn/render_qxgl/scene_part_lists.h"

#include "anim/parts/anim_part_list.h"
#include "anim/requests/anim_request.h"

CAnimPartList* SCENE_NewPartList() { return new CAnimPartList(); }

CAnimPartList* SCENE_NewAttachedPartList() { return new CAnimAttachedPartList(); }

CAnimRequestManager* SCENE_NewRequestManager() { return new CAnimRequestManager(); }
