#ifndef GLIMMARK_GLIMMARK_H
#define GLIMMARK_GLIMMARK_H

#include "engine/engine.h"

#include "detection.h"
#include "frame_clock.h"
#include "resource.h"

namespace Glimmark {

/** The music and effect volumes the host's sound settings ask for (0-255). */
struct SoundVolumes {
	int music;
	int sfx;
};
SoundVolumes configuredSoundVolumes();

/**
 * The engine object: owns every component, starts them in a fixed order in
 * run() and runs game cycles of 59.94 Hz frames until the host asks to quit.
 */
class GlimmarkEngine : public Engine {
public:
	GlimmarkEngine(OSystem *system, const GameDescription &desc);
	~GlimmarkEngine() override;

	Common::Error run() override;
	bool hasFeature(EngineFeature f) const override;
	void syncSoundSettings() override;
	void applyGameSettings() override;
	bool canSaveGameStateCurrently(Common::U32String *msg = nullptr) override;

	const GameDescription &description() const { return _desc; }
	FIO *fio() const { return _fio; }
	SceneModule *module() const { return _module; }
	/** Makes `module` the current program module, deleting the previous one. */
	void setModule(SceneModule *module);
	ResourcePointer *subcode() const { return _scd; }
	bool settingsChanged() const { return _settingsChanged; }

	/** Disc files and the subcode image; false when either is missing. */
	bool initResource();

private:
	bool _settingsChanged = false;
	GameDescription _desc;
	FIO *_fio = nullptr;
	SceneModule *_module = nullptr;
	ResourcePointer *_scd = nullptr;
};

} // namespace Glimmark

#endif
