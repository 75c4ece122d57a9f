#ifndef TESTS_GLIMMARK_ENGINE_FIXTURE_H
#define TESTS_GLIMMARK_ENGINE_FIXTURE_H

// The engine made by the meta engine on a headless host, and the same with
// a subcode image on the game path and every component started.

#include "common/language.h"

#include "glimmark.h"
#include "host_fixture.h"
#include "metaengine.h"
#include "sound_files.h"

#include <memory>

namespace GlimmarkTest {

inline GlimmarkGameDescription megaCD(int version = 0) {
	GlimmarkGameDescription desc{};
	desc.desc.gameId = "glimmark";
	desc.desc.extra = "";
	desc.desc.language = Common::EN_ANY;
	desc.desc.platform = Common::kPlatformSegaCD;
	desc.desc.guiOptions = "";
	desc.glimmark = {0, 0x200, Common::DE_DEU, 0, (uint8)version, -1};
	return desc;
}

class EngineTest : public HostFixture {
protected:
	std::unique_ptr<Glimmark::GlimmarkEngine> create(const GlimmarkGameDescription &desc,
	                                                 Common::Error *result = nullptr) {
		Engine *engine = nullptr;
		const Common::Error error = meta.createInstance(system, &engine, &desc);
		if (result)
			*result = error;
		return std::unique_ptr<Glimmark::GlimmarkEngine>(static_cast<Glimmark::GlimmarkEngine *>(engine));
	}
	Glimmark::GlimmarkMetaEngine meta;
};

/** Writes `bytes` into the engine's subcode image at console address `address`. */
inline void pokeSubcode(Glimmark::GlimmarkEngine &engine, uint32 address, const std::vector<byte> &bytes) {
	for (size_t i = 0; i < bytes.size(); i += 2) {
		const byte low = i + 1 < bytes.size() ? bytes[i + 1] : engine.subcode()->makePtr(address + (uint32)i + 1)[0];
		Glimmark::ResourcePointer p = engine.subcode()->makePtr(address + (uint32)i);
		p.writeUINT16((uint16)(bytes[i] << 8 | low));
	}
}

/** A 64 KB subcode image of 0x11 bytes and the sound data on the game path. */
class EngineWithDisc : public EngineTest {
protected:
	void SetUp() override {
		home.write("game/SUBCODE.BIN", std::string(0x10000, '\x11'));
		EngineTest::SetUp();
		writeGameFile("FMWR_1.BIN", fmFile());
		writeGameFile("PCMLT_01.BIN", pcmTables());
		writeGameFile("PCMDRMDT.BIN", pcmResident());
	}
};

/** An engine whose components are all started. */
class StartedEngine : public EngineWithDisc {
protected:
	void SetUp() override {
		EngineWithDisc::SetUp();
		engine = create(megaCD());
		ASSERT_TRUE(engine);
		ASSERT_EQ(engine->initialize().getCode(), Common::kNoError);
	}
	void TearDown() override {
		engine.reset();
		EngineWithDisc::TearDown();
	}
	std::unique_ptr<Glimmark::GlimmarkEngine> engine;
};

} // namespace GlimmarkTest

#endif
