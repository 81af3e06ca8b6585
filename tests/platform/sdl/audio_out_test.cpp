#include "platform/sdl/audio_out.h"

#include <gtest/gtest.h>

#include <vector>

// ctest runs this with SDL_AUDIODRIVER=dummy: a device that opens and drains at real time.
TEST(AudioOut, OpensQueuesAndClosesTwice) {
    std::string err;
    ASSERT_TRUE(plat::openAudioOut(err)) << err;
    std::vector<float> block(512, 0.0f);
    plat::queueAudioOut(block.data(), int(block.size()));
    plat::queueAudioOut(block.data(), int(block.size()));
    EXPECT_GT(plat::audioOutQueuedBytes(), 0u);
    EXPECT_LE(plat::audioOutQueuedBytes(), 2u * 512u * sizeof(float));
    plat::closeAudioOut();
    plat::closeAudioOut();
    EXPECT_EQ(plat::audioOutQueuedBytes(), 0u);
    plat::queueAudioOut(block.data(), int(block.size()));  // nothing open: ignored
}
