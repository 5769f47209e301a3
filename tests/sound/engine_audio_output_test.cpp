// The device menu and stream (re)opening, against a scripted device.

#include <gtest/gtest.h>

#include "engine_fake_audio_device.h"
#include "sound/audio_output.h"

namespace sorvane {
namespace {

using testing::FakeAudioDevice;

// Writes nothing; the tests only check that this renderer's pointer is the one handed to the
// device on open.
class NullRenderer : public AudioRenderer {
 public:
  void audioOut(float*, int, int) noexcept override {}
};

class AudioOutputTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order, so device, renderer and log exist before output
  // takes them. The device lists are filled only after output is built, so nothing may read them
  // before rebuildDeviceMenuAndStart.
  AudioOutputTest() : output(device, renderer, [this](const std::string& l) { log.push_back(l); }) {
    // Id 5 has zero output channels and must be left out of the menu. Id 7 carries the default
    // flag, so it gets the ":default" label and the initial selection.
    device.devices[AudioApi::Default] = {{3, "HDMI", 8, false},
                                         {5, "Monitor of HDMI", 0, false},  // input only
                                         {7, "Speakers", 2, true}};
    device.devices[AudioApi::Jack] = {{0, "system", 2, true}};
  }
  FakeAudioDevice device;
  NullRenderer renderer;
  std::vector<std::string> log;
  AudioOutput output;
};

TEST_F(AudioOutputTest, ListsOutputDevicesAndSelectsTheDefault) {
  output.rebuildDeviceMenuAndStart();
  // Speakers sits at index 1 because the zero-channel entry is dropped, leaving HDMI at 0.
  EXPECT_EQ(output.menuLabels(), (std::vector<std::string>{"HDMI", "Speakers:default"}));
  EXPECT_EQ(output.selectedIndex(), 1);
  ASSERT_EQ(device.opens.size(), 1u);
  const AudioStreamConfig& c = device.opens.back();
  EXPECT_EQ(c.deviceId, 7u);
  EXPECT_EQ(c.api, AudioApi::Default);
  EXPECT_EQ(c.sampleRate, 48000);
  EXPECT_EQ(c.channels, 2);
  EXPECT_EQ(c.bufferFrames, 512);
  EXPECT_EQ(c.numberOfBuffers, 4);
  EXPECT_EQ(device.renderer, &renderer);
  EXPECT_TRUE(log.empty());
}

TEST_F(AudioOutputTest, JackWithDevicesUsesJack) {
  output.setAsio(true);
  output.rebuildDeviceMenuAndStart();
  EXPECT_TRUE(output.asio());
  EXPECT_EQ(output.menuLabels(), (std::vector<std::string>{"system:default"}));
  EXPECT_EQ(device.opens.back().api, AudioApi::Jack);
}

TEST_F(AudioOutputTest, EmptyJackListFallsBackAndSwitchesTheToggleOff) {
  // With Jack empty, setAsio(true) must fall back to the Default list and turn the toggle back
  // off.
  device.devices[AudioApi::Jack].clear();
  output.setAsio(true);
  output.rebuildDeviceMenuAndStart();
  EXPECT_FALSE(output.asio());
  EXPECT_EQ(output.menuLabels().size(), 2u);
  EXPECT_EQ(device.opens.back().api, AudioApi::Default);
}

TEST_F(AudioOutputTest, DeviceAndBufferSizeChangesReopenTheStream) {
  output.rebuildDeviceMenuAndStart();
  output.chooseDevice(0);
  EXPECT_EQ(device.opens.back().deviceId, 3u);
  EXPECT_EQ(output.selectedIndex(), 0);
  output.setBufferSize(256);
  EXPECT_EQ(device.opens.back().bufferFrames, 256);
  EXPECT_EQ(device.opens.back().deviceId, 3u);
  // That makes three opens: the start, chooseDevice(0) and the buffer change. The fake closes any
  // open stream before recording each one.
  EXPECT_EQ(device.opens.size(), 3u);
  EXPECT_TRUE(output.running());
  output.chooseDevice(9);  // no such entry: nothing changes
  EXPECT_EQ(device.opens.size(), 3u);
}

TEST_F(AudioOutputTest, NoDeviceAtAllRunsSilentWithOneLogLine) {
  // Clearing the map empties both the Default and Jack lists, since listDevices indexes the map
  // and gets an empty vector.
  device.devices.clear();
  output.setAsio(true);
  output.rebuildDeviceMenuAndStart();
  EXPECT_TRUE(output.menuLabels().empty());
  EXPECT_FALSE(output.running());
  EXPECT_TRUE(device.opens.empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "No audio output device found: running without sound.");
  output.setBufferSize(128);  // still nothing to open, no crash
  EXPECT_FALSE(output.running());
}

TEST_F(AudioOutputTest, RefusedOpenIsLoggedWithTheDeviceName) {
  // The fake still records the config but fails with "device busy", which the log line then quotes
  // next to the device name.
  device.refuse = true;
  output.rebuildDeviceMenuAndStart();
  EXPECT_FALSE(output.running());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Cannot open audio output \"Speakers\": device busy: running without sound.");
}

}  // namespace
}  // namespace sorvane
