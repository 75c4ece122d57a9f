#ifndef TUMBRY_METAENGINE_H
#define TUMBRY_METAENGINE_H

#include "engine/advancedDetector.h"

#include "detection.h"

namespace Tumbry {

/** The plug-in's face to the host: engine id, launcher options, the keyboard-toy keymap. */
class TumbryMetaEngine : public AdvancedMetaEngine<TumbryGameDescription> {
public:
	~TumbryMetaEngine() override;

	const char *getName() const override;
	Common::KeymapArray initKeymaps(const char *target) const override;
	void registerDefaultSettings(const Common::String &target) const override;
	bool hasFeature(MetaEngineFeature f) const override;
	const ADExtraGuiOptionsMap *getAdvancedExtraGuiOptions() const override;
	using AdvancedMetaEngine<TumbryGameDescription>::createInstance;
	Common::Error createInstance(OSystem *syst, Engine **engine, const TumbryGameDescription *desc) const override;
	void fillDescription(TumbryGameDescription &out, const ADDetectedGame &game) const override;
};

/** One contact of the keyboard toy as the keymap offers it. */
struct KeyboardContact {
	const char *id;
	const char *description;
	const char *defaultKey;
};

/** The 24 contacts, in contact order. */
extern const KeyboardContact kKeyboardContacts[24];

} // namespace Tumbry

#endif
