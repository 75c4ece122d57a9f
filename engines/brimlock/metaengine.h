#ifndef BRIMLOCK_METAENGINE_H
#define BRIMLOCK_METAENGINE_H

#include "engine/advancedDetector.h"

namespace Brimlock {

/** Answers the host about brimlock and creates its engine. */
class BrimlockMetaEngine : public AdvancedMetaEngine<ADGameDescription> {
public:
	BrimlockMetaEngine() = default;
	~BrimlockMetaEngine() override;

	const char *getName() const override;
	const ADExtraGuiOptionsMap *getAdvancedExtraGuiOptions() const override;
	bool hasFeature(MetaEngineFeature f) const override;
	int getMaximumSaveSlot() const override;
	/** The running game's own thumbnail. */
	void getSavegameThumbnail(Graphics::Surface &thumb) override;
	using AdvancedMetaEngine<ADGameDescription>::createInstance;
	Common::Error createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const override;
};

} // namespace Brimlock

#endif
