#pragma once
// RIFF WAVE files made by the sound tests: a header of the given format and the samples as given,
// and square waves whose every sample the tests know.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sdl2_test {

struct WaveFormat {
    std::uint16_t tag = 1;  // 1: integer PCM, 3: IEEE float
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
};

inline void putLittleEndian(std::vector<unsigned char>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline std::vector<unsigned char> waveFile(const WaveFormat& format,
                                           const std::vector<unsigned char>& data) {
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(format.channels * format.bits / 8);
    std::vector<unsigned char> file{'R', 'I', 'F', 'F'};
    putLittleEndian(file, static_cast<std::uint32_t>(36 + data.size()), 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittleEndian(file, 16, 4);
    putLittleEndian(file, format.tag, 2);
    putLittleEndian(file, format.channels, 2);
    putLittleEndian(file, format.rate, 4);
    putLittleEndian(file, format.rate * blockAlign, 4);
    putLittleEndian(file, blockAlign, 2);
    putLittleEndian(file, format.bits, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    putLittleEndian(file, static_cast<std::uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// The value of frame `frame` of a square wave: `halfPeriod` frames at +amplitude, then as many at
// -amplitude. A half period that divides the device's buffer keeps waves started in different
// buffers in step, so their sum is a square wave too.
inline int squareSample(std::size_t frame, int amplitude, int halfPeriod = 32) {
    return (frame / static_cast<std::size_t>(halfPeriod)) % 2 == 0 ? amplitude : -amplitude;
}

// A 16-bit WAVE of `frames` frames of the square wave, the same in every channel.
inline std::vector<unsigned char> squareWave(const WaveFormat& format, std::size_t frames,
                                             int amplitude) {
    std::vector<unsigned char> data;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < format.channels; ++channel) {
            putLittleEndian(data, static_cast<std::uint16_t>(squareSample(frame, amplitude)), 2);
        }
    }
    return waveFile(format, data);
}

inline void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sdl2_test
