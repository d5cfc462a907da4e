// Prints a hash of every bit the voice and its portable math produce for a fixed phrase at three rates
// in both families. Built once for baseline x86-64 and once for x86-64-v3 (AVX2 and FMA), the two
// must print the same: the sound may not depend on what the CPU offers.
#include "sound/PortableMath.h"
#include "sound/SynthVoice.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main()
{
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a over the bytes of each double
    const auto mix = [&hash] (double value)
    {
        unsigned char bytes[sizeof (value)];
        std::memcpy (bytes, &value, sizeof (value));
        for (const auto byte : bytes)
            hash = (hash ^ byte) * 1099511628211ULL;
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto family : { 0, 1 })
        {
            kestovan::SynthParams params;
            params.resonance = 1.0f;
            params.drive = 1.0f;
            params.envMod = 1.0f;
            kestovan::SynthVoice voice;
            voice.setParams (params);
            voice.setFamily (family);
            voice.setSampleRate (rate);

            std::vector<double> samples (2000);
            for (int note = 0; note < 20; ++note)
            {
                voice.triggerNote (30 + note * 7 % 40, 60 + note * 3, note % 3 == 0, note % 4 == 1);
                const auto length = 1000 + note * 37;
                voice.renderBlock (samples.data(), length);
                for (int i = 0; i < length; ++i)
                    mix (samples[static_cast<std::size_t> (i)]);
            }
        }

    for (int i = -30000; i < 30000; ++i)
    {
        const auto x = i * 0.001;
        using namespace kestovan;
        for (const auto value : { portable::tanh (x), portable::sin (100.0 * x), portable::exp (x), portable::tan (x),
                                  portable::log (x + 31.0), portable::exp2 (x) })
            mix (value);
    }

    std::printf ("%016llx\n", static_cast<unsigned long long> (hash));
    return 0;
}
