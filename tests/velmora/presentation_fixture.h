#ifndef TESTS_VELMORA_PRESENTATION_FIXTURE_H
#define TESTS_VELMORA_PRESENTATION_FIXTURE_H

// A headless engine for the presentation scenes: a game folder for the
// scenes' archives, a scripted input and the virtual clock.

#include "backend/headless/script.h"

#include "engine_fixture.h"
#include "velmora_fixtures.h"

#include <gtest/gtest.h>

namespace VelmoraTest {

class PresentationFixture : public HostFixture {
protected:
	void SetUp() override {
		HostFixture::SetUp();
		folder = std::make_unique<VelmoraFixtures::GameFolder>();
		makeEngine(fullGame());
		framesAtStart = system->getFrameCount();
	}
	void TearDown() override {
		engine.reset();
		folder.reset();
		HostFixture::TearDown();
	}

	/** Input lines as the headless script reads them, times counted from now. */
	void script(const char *text) {
		Common::String shifted;
		const uint32 now = system->getMillis();
		for (const Common::String &line : splitLines(text)) {
			uint32 at = 0;
			char rest[64] = {};
			if (sscanf(line.c_str(), "%u %63[^\n]", &at, rest) == 2)
				shifted += Common::String::format("%u %s\n", at + now, rest);
		}
		InputScript input;
		Common::String message;
		ASSERT_TRUE(input.parse(shifted, message)) << message.c_str();
		system->setInputScript(input);
	}
	uint32 millis() const { return system->getMillis(); }
	/** Frames presented since the fixture was set up. */
	uint32 frames() const { return system->getFrameCount() - framesAtStart; }
	/** Palette index of a presented pixel. */
	byte presentedPixel(int x, int y) const {
		return *(const byte *)system->getPresentedFrame().getBasePtr(x, y);
	}

	std::unique_ptr<VelmoraFixtures::GameFolder> folder;
	uint32 framesAtStart = 0;

private:
	static Common::Array<Common::String> splitLines(const char *text) {
		Common::Array<Common::String> lines;
		Common::String line;
		for (const char *p = text; *p; p++) {
			if (*p == '\n') {
				lines.push_back(line);
				line.clear();
			} else {
				line += *p;
			}
		}
		if (!line.empty())
			lines.push_back(line);
		return lines;
	}
};

} // namespace VelmoraTest

#endif
