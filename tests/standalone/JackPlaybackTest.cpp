// The standalone application's processor plays through JUCE's JACK device type, as the application
// opens it, into a JACK server of the test's own on the dummy driver; a JACK client of the test's own
// records what arrives.
#include "pattern/TimeGrid.h"
#include "processor/KestovanProcessor.h"
#include "processor/Parameters.h"
#include "processor/ParameterWrites.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestovan
{
namespace
{
    constexpr int sampleRate = 48000;
    constexpr int period = 512;

    // jackd on its dummy driver under a name of its own, so that it meets no other server on the
    // machine. Synchronous mode with a long client timeout: on a loaded machine a late cycle only
    // comes later, and no client's output is skipped.
    class JackServer
    {
    public:
        JackServer()
            : name ("kestovan-test-" + std::to_string (getpid()))
            , log (juce::File::createTempFile (".jackd.log"))
        {
            const auto logPath = log.getFullPathName().toStdString();
            const auto rate = std::to_string (sampleRate), frames = std::to_string (period);
            std::vector<const char*> args { "jackd",  "--name", name.c_str(), "--no-realtime", "--sync",
                                            "--timeout", "20000", "-d", "dummy", "--rate", rate.c_str(),
                                            "--period", frames.c_str(), "--capture", "0", "--playback", "2",
                                            nullptr };
            pid = fork();
            if (pid == 0)
            {
                // The server ends with the test, even when the test dies.
                prctl (PR_SET_PDEATHSIG, SIGTERM);
                const int out = open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2 (out, STDOUT_FILENO);
                dup2 (out, STDERR_FILENO);
                execvp ("jackd", const_cast<char* const*> (args.data()));
                constexpr char missing[] = "jackd could not be run: not found\n";
                [[maybe_unused]] const auto written = write (STDERR_FILENO, missing, sizeof (missing) - 1);
                _exit (127);
            }
            started = pid > 0;
        }

        ~JackServer()
        {
            if (started && ! exited())
            {
                kill (pid, SIGTERM);
                waitpid (pid, nullptr, 0);
            }
            log.deleteFile();
        }

        // Waits until a client can reach the server; the empty text, or why it cannot.
        std::string waitUntilReady()
        {
            if (! started)
                return "could not fork to start jackd";
            // libjack reports every attempt before the server is up; jackd's own output says more.
            jack_set_error_function ([] (const char*) {});
            jack_set_info_function ([] (const char*) {});
            for (int attempt = 0; attempt < 300; ++attempt)
            {
                if (exited())
                    return "jackd ended (is jackd2 installed? ./scripts/setup installs it); it said:\n"
                           + output();
                jack_status_t status {};
                if (auto* client = jack_client_open ("kestovan-wait", JackNoStartServer, &status))
                {
                    jack_client_close (client);
                    return {};
                }
                juce::Thread::sleep (100);
            }
            return "no client could connect to jackd within 30 s; it said:\n" + output();
        }

        const std::string name;

    private:
        bool exited()
        {
            if (hasExited)
                return true;
            hasExited = waitpid (pid, nullptr, WNOHANG) == pid;
            return hasExited;
        }

        std::string output() const { return log.loadFileAsString().toStdString(); }

        juce::File log;
        pid_t pid = 0;
        bool started = false;
        bool hasExited = false;
    };

    // A JACK client with two inputs that records both from the cycle it is told to, with each cycle's
    // first frame, into memory reserved beforehand.
    class Probe
    {
    public:
        static constexpr const char* name = "kestovan-probe";

        explicit Probe (std::size_t capacity)
        {
            for (auto& channel : recorded)
                channel.resize (capacity);
            cycleFrames.resize (capacity / period + 1);

            jack_status_t status {};
            client = jack_client_open (name, JackNoStartServer, &status);
            if (client == nullptr)
                return;
            for (std::size_t i = 0; i < inputs.size(); ++i)
                inputs[i] = jack_port_register (client, ("in_" + std::to_string (i + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            jack_set_process_callback (client, process, this);
            jack_activate (client);
        }

        ~Probe()
        {
            if (client != nullptr)
                jack_client_close (client);
        }

        // Waits for the cycle in progress: what was recorded stays as it is.
        void stop() { jack_deactivate (client); }

        bool connectFrom (const std::string& source, std::size_t input)
        {
            return jack_connect (client, source.c_str(), jack_port_name (inputs[input])) == 0;
        }

        std::size_t samplesRecorded() const { return filled.load(); }

        jack_client_t* client = nullptr;
        std::atomic<bool> recording { false };
        std::array<std::vector<float>, 2> recorded;
        std::vector<jack_nframes_t> cycleFrames; // the first frame of every recorded cycle
        int cyclePeriod = 0;

    private:
        static int process (jack_nframes_t frames, void* arg)
        {
            auto& probe = *static_cast<Probe*> (arg);
            const auto at = probe.filled.load (std::memory_order_relaxed);
            if (! probe.recording.load() || at + frames > probe.recorded[0].size())
                return 0;

            probe.cycleFrames[at / frames] = jack_last_frame_time (probe.client);
            probe.cyclePeriod = static_cast<int> (frames);
            for (std::size_t i = 0; i < probe.inputs.size(); ++i)
            {
                const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.inputs[i], frames));
                std::copy (in, in + frames, probe.recorded[i].begin() + static_cast<std::ptrdiff_t> (at));
            }
            probe.filled.store (at + frames);
            return 0;
        }

        std::array<jack_port_t*, 2> inputs {};
        std::atomic<std::size_t> filled { 0 };
    };

    // JUCE's player for the processor, as the application runs it, noting the first frame of the cycle
    // in which playback begins.
    class PlayerWatch : public juce::AudioIODeviceCallback
    {
    public:
        PlayerWatch (KestovanProcessor& p, jack_client_t* probeClient)
            : processor (p)
            , client (probeClient)
        {
            player.setProcessor (&processor);
        }
        ~PlayerWatch() override { player.setProcessor (nullptr); }

        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override
        {
            player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
            // The cycle's first frame is the same for every client of the server.
            if (! started.load() && processor.playbackActive.load())
            {
                startFrame = jack_last_frame_time (client);
                started.store (true);
            }
        }
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override { player.audioDeviceAboutToStart (device); }
        void audioDeviceStopped() override { player.audioDeviceStopped(); }

        std::atomic<bool> started { false };
        jack_nframes_t startFrame = 0;

    private:
        KestovanProcessor& processor;
        jack_client_t* client;
        juce::AudioProcessorPlayer player;
    };

    // The processor as JUCE's standalone wrapper creates it.
    std::unique_ptr<KestovanProcessor> makeStandaloneProcessor()
    {
        auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        processor->disableNonMainBuses();
        return std::unique_ptr<KestovanProcessor> (dynamic_cast<KestovanProcessor*> (processor.release()));
    }

    bool waitFor (const std::function<bool()>& condition, int seconds)
    {
        for (int i = 0; i < seconds * 100; ++i)
        {
            if (condition())
                return true;
            juce::Thread::sleep (10);
        }
        return condition();
    }
} // namespace

TEST (StandaloneJack, playsThePatternIntoAJackClient)
{
    JackServer server;
    // JUCE's JACK client and the probe find the server by this name.
    setenv ("JACK_DEFAULT_SERVER", server.name.c_str(), 1);
    const auto problem = server.waitUntilReady();
    ASSERT_TRUE (problem.empty()) << "The test's JACK server did not start: " << problem;

    constexpr double seconds = 5.0; // the 2-bar pattern at 120 BPM lasts 4 s: all of it and its start again
    constexpr auto length = static_cast<std::size_t> (seconds * sampleRate);
    Probe probe (length + 2 * period);
    ASSERT_NE (probe.client, nullptr) << "the probe could not join the server";

    auto processor = makeStandaloneProcessor();
    ASSERT_NE (processor, nullptr);
    const auto pattern = processor->getCurrentPattern();

    // Declared before the devices, so that it outlives their audio thread.
    PlayerWatch watch (*processor, probe.client);

    // The device as the application's settings name it: JACK, played into the server's outputs.
    juce::AudioDeviceManager devices;
    const auto settings = juce::parseXML (R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system"
                                                          audioInputDeviceName=""/>)");
    ASSERT_EQ (devices.initialise (0, 2, settings.get(), false), juce::String());
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "JUCE opened no JACK device";
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (device->getCurrentSampleRate(), sampleRate);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), period);

    devices.addAudioCallback (&watch);
    // The application's ports keep their names from one start to the next.
    ASSERT_TRUE (probe.connectFrom ("KESTOVAN:out_1", 0));
    ASSERT_TRUE (probe.connectFrom ("KESTOVAN:out_2", 1));

    probe.recording.store (true);
    ASSERT_TRUE (waitFor ([&probe] { return probe.samplesRecorded() >= 4 * period; }, 60)) << "no cycles arrived";
    setParameterValue (processor->parameters, parameterIndex::localPlay, 1.0f);
    ASSERT_TRUE (waitFor ([&probe] { return probe.samplesRecorded() >= length; }, 120))
        << "only " << probe.samplesRecorded() << " samples arrived";
    probe.recording.store (false);
    devices.removeAudioCallback (&watch);
    devices.closeAudioDevice();
    probe.stop();
    ASSERT_TRUE (watch.started.load());

    const auto recorded = probe.samplesRecorded();
    const auto& left = probe.recorded[0];
    const auto& right = probe.recorded[1];
    ASSERT_EQ (probe.cyclePeriod, period);
    for (std::size_t cycle = 1; cycle < recorded / period; ++cycle)
        ASSERT_EQ (probe.cycleFrames[cycle], probe.cycleFrames[cycle - 1] + static_cast<jack_nframes_t> (period))
            << "a cycle went missing";
    EXPECT_TRUE (std::equal (left.begin(), left.begin() + static_cast<std::ptrdiff_t> (recorded), right.begin()))
        << "both outputs carry the mono voice";

    float peak = 0.0f;
    for (std::size_t i = 0; i < recorded; ++i)
        peak = std::max (peak, std::abs (left[i]));
    EXPECT_GT (peak, 0.05f);
    EXPECT_LE (peak, 1.0f);

    // Where each note that follows a silence must begin: playback starts at the first frame of its
    // cycle, at the pattern's start, and goes on at 120 BPM.
    const auto start = static_cast<std::int64_t> (watch.startFrame) - static_cast<std::int64_t> (probe.cycleFrames[0]);
    ASSERT_GE (start, period) << "playback began before the recording";
    const double samplesPerTick = sampleRate * 60.0 / (120.0 * ticksPerQuarterNote);
    const auto threshold = 0.05f * peak;
    const auto count = static_cast<std::size_t> (pattern.numSteps);
    std::vector<int> offsets;
    for (int loop = 0; loop < 2; ++loop)
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto& step = pattern.steps[i];
            const auto& previous = pattern.steps[(i + count - 1) % count];
            const auto previousEnd = previous.start + previous.gate - (i == 0 ? pattern.lengthTicks : 0);
            const bool afterSilence = (loop == 0 && i == 0) || (! previous.slide && step.start - previousEnd >= 60);
            const auto expected =
                start + static_cast<std::int64_t> ((loop * pattern.lengthTicks + step.start) * samplesPerTick);
            if (! afterSilence || expected + period >= static_cast<std::int64_t> (recorded))
                continue;

            auto at = expected - period;
            while (at < expected + period && std::abs (left[static_cast<std::size_t> (at)]) < threshold)
                ++at;
            offsets.push_back (static_cast<int> (at - expected));
        }

    std::ostringstream figures;
    figures << "period " << period << " samples at " << sampleRate << " Hz; peak " << peak
            << "; onset offsets (samples):";
    for (const auto offset : offsets)
        figures << ' ' << offset;
    std::cout << figures.str() << '\n';
    RecordProperty ("figures", figures.str());

    EXPECT_GE (offsets.size(), 4U) << figures.str();
    for (const auto offset : offsets)
        EXPECT_TRUE (offset >= 0 && offset < period) << figures.str();
}
} // namespace kestovan
