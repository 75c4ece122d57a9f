#ifndef VELMORA_METAENGINE_H
#define VELMORA_METAENGINE_H

#include "engine/advancedDetector.h"

#include "dashwick/dashwick.h"

namespace Graphics {
struct Surface;
} // namespace Graphics

namespace Velmora {

/**
 * The plug-in's one meta engine, for both of its games: the game id
 * "dashwick" builds the second game's engine, every other id the first's.
 */
class VelmoraMetaEngine : public AdvancedMetaEngine<ADGameDescription> {
public:
	VelmoraMetaEngine() = default;
	~VelmoraMetaEngine() override;

	const char *getName() const override;
	/** The running game's own thumbnail when it keeps one, else the screen's. */
	void getSavegameThumbnail(Graphics::Surface &thumb) override;
	Common::KeymapArray initKeymaps(const char *target) const override;
	/** Both games' defaults, whatever the target. */
	void registerDefaultSettings(const Common::String &target) const override;
	bool hasFeature(MetaEngineFeature f) const override;
	const ADExtraGuiOptionsMap *getAdvancedExtraGuiOptions() const override;
	using AdvancedMetaEngine<ADGameDescription>::createInstance;
	Common::Error createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const override;

	/** Whether the last createInstance() built the second game's engine. */
	bool createdDashwick() const { return _createdDashwick; }

private:
	// Written by the const createInstance(): the thumbnail source follows the
	// game started last.
	mutable bool _createdDashwick = false;
};

/** The launcher options both games offer, ended by the host's terminator row. */
const ADExtraGuiOptionsMap *getGrumletsExtraGuiOptions();
/** Registers the first game's launcher option defaults. */
void registerGrumletsDefaultSettings();
/** The first game's kept gameplay thumbnail, else a fresh one of the screen. */
void getGrumletsSavegameThumbnail(Graphics::Surface &thumb);

/** The second game's type for a description's flags: 1 for bit 0, else 0 for a demo, else 2. */
DashwickGameType dashwickGameTypeForFlags(uint32 flags);

} // namespace Velmora

#endif
