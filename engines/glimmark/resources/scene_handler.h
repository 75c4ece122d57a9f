#ifndef GLIMMARK_SCENE_HANDLER_H
#define GLIMMARK_SCENE_HANDLER_H

namespace Glimmark {

class FIO;
class GlimmarkEngine;
class SceneModule;
struct GameState;

/** The native code of a program module, run once a frame while the module is current. */
class SceneHandler {
public:
	virtual ~SceneHandler() = default;
	virtual void operator()(GameState &state) = 0;
};

using SceneHandlerFactory = SceneHandler *(*)(GlimmarkEngine *engine, SceneModule *module, FIO *fio);

/** The handler factory of disc file `no`, or null when that module has no native code. */
SceneHandlerFactory sceneHandlerFactory(int no);

} // namespace Glimmark

#endif
