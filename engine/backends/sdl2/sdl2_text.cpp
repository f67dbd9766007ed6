#include "sdl2_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/log.h"

namespace engine::sdl2 {

namespace {
constexpr const char* kTag = "sdl2";
// A line not drawn for this many frames is dropped (two seconds at 60 frames per second).
constexpr std::uint64_t kLineLifetimeFrames = 120;

// A font file read through a buffer of its own: a face makes many small reads all over its file,
// which through the C library's stream cost a seek and a read each.
struct FontFile {
    static constexpr std::size_t kBuffer = 16 * 1024;
    int fd = -1;
    Sint64 size = 0;
    Sint64 position = 0;
    Sint64 bufferStart = 0;  // the file offset of buffer[0]
    std::size_t buffered = 0;
    unsigned char buffer[kBuffer];
};

FontFile* fontFile(SDL_RWops* stream) {
    return static_cast<FontFile*>(stream->hidden.unknown.data1);
}

Sint64 fontFileSize(SDL_RWops* stream) {
    return fontFile(stream)->size;
}

Sint64 fontFileSeek(SDL_RWops* stream, Sint64 offset, int whence) {
    FontFile* file = fontFile(stream);
    const Sint64 base = whence == RW_SEEK_SET   ? 0
                        : whence == RW_SEEK_CUR ? file->position
                                                : file->size;
    if (base + offset < 0) return SDL_SetError("seek before the start of the font file");
    file->position = base + offset;
    return file->position;
}

std::size_t fontFileRead(SDL_RWops* stream, void* to, std::size_t size, std::size_t count) {
    FontFile* file = fontFile(stream);
    if (size == 0 || count == 0) return 0;
    std::size_t wanted = size * count;
    auto* out = static_cast<unsigned char*>(to);
    std::size_t done = 0;
    while (done < wanted && file->position < file->size) {
        const Sint64 inBuffer = file->position - file->bufferStart;
        if (inBuffer >= 0 && static_cast<std::size_t>(inBuffer) < file->buffered) {
            const std::size_t take =
                std::min(wanted - done, file->buffered - static_cast<std::size_t>(inBuffer));
            std::memcpy(out + done, file->buffer + inBuffer, take);
            done += take;
            file->position += static_cast<Sint64>(take);
            continue;
        }
        const ssize_t got = pread(file->fd, file->buffer, FontFile::kBuffer, file->position);
        if (got <= 0) break;
        file->bufferStart = file->position;
        file->buffered = static_cast<std::size_t>(got);
    }
    return done / size;
}

std::size_t fontFileWrite(SDL_RWops*, const void*, std::size_t, std::size_t) {
    SDL_SetError("font files are read only");
    return 0;
}

int fontFileClose(SDL_RWops* stream) {
    FontFile* file = fontFile(stream);
    ::close(file->fd);
    delete file;
    SDL_FreeRW(stream);
    return 0;
}

// The font file as a stream SDL_ttf reads and closes; null (SDL's error set) when it cannot be
// opened.
SDL_RWops* openFontFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SDL_SetError("cannot open %s", path.c_str());
        return nullptr;
    }
    struct stat info {};
    SDL_RWops* stream = nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (stream = SDL_AllocRW()) == nullptr) {
        SDL_SetError("cannot read %s", path.c_str());
        ::close(fd);
        return nullptr;
    }
    auto* file = new FontFile;
    file->fd = fd;
    file->size = static_cast<Sint64>(info.st_size);
    stream->size = fontFileSize;
    stream->seek = fontFileSeek;
    stream->read = fontFileRead;
    stream->write = fontFileWrite;
    stream->close = fontFileClose;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = file;
    return stream;
}
}  // namespace

TextRenderer::TextRenderer(std::string defaultFont) : defaultFont_(std::move(defaultFont)) {
    // TTF_Init nests: every backend in a process takes and drops its own reference.
    ready_ = TTF_Init() == 0;
    if (!ready_)
        logError(kTag, std::string("cannot start SDL_ttf, text is not shown: ") + TTF_GetError());
}

TextRenderer::~TextRenderer() {
    dropLines();
    for (auto& [key, font] : faces_) TTF_CloseFont(font);
    if (ready_) TTF_Quit();
}

void TextRenderer::dropLines() {
    for (auto& [key, cached] : lines_) SDL_DestroyTexture(cached.line.texture);
    lines_.clear();
}

void TextRenderer::setRenderer(SDL_Renderer* renderer) {
    if (renderer == renderer_) return;
    dropLines();
    renderer_ = renderer;
}

TTF_Font* TextRenderer::open(const std::string& fontPath, int pixelSize) {
    auto key = std::make_pair(fontPath, pixelSize);
    if (auto found = faces_.find(key); found != faces_.end()) return found->second;
    if (unusable_.contains(fontPath)) return nullptr;
    SDL_RWops* source = openFontFile(fontPath);
    TTF_Font* font = source != nullptr ? TTF_OpenFontRW(source, 1, pixelSize) : nullptr;
    if (font == nullptr) {
        unusable_.insert(fontPath);
        const bool isDefault = fontPath == defaultFont_;
        logError(kTag, "cannot open font '" + fontPath + "': " + TTF_GetError() +
                           (isDefault ? "; text without a usable font is not shown"
                                      : "; using the default face"));
        return nullptr;
    }
    faces_[key] = font;
    return font;
}

TTF_Font* TextRenderer::face(const std::string& fontPath, int pixelSize) {
    if (!ready_) return nullptr;
    pixelSize = std::max(pixelSize, 1);
    // A bare name is one the resource search path did not resolve; the text node has said so.
    if (!fontPath.empty() && std::filesystem::path(fontPath).is_absolute()) {
        if (TTF_Font* font = open(fontPath, pixelSize)) return font;
    }
    return open(defaultFont_, pixelSize);
}

Size TextRenderer::measure(const std::string& fontPath, int pixelSize, const std::string& text) {
    TTF_Font* font = face(fontPath, pixelSize);
    if (font == nullptr) return {};
    int width = 0;
    int height = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) return {};
    return {static_cast<float>(width), static_cast<float>(height)};
}

std::optional<TextRenderer::Line> TextRenderer::render(const std::string& fontPath, int pixelSize,
                                                       const std::string& text) {
    if (text.empty() || renderer_ == nullptr) return std::nullopt;
    LineKey key{fontPath, pixelSize, text};
    if (auto found = lines_.find(key); found != lines_.end()) {
        found->second.lastUsed = frame_;
        return found->second.line;
    }
    TTF_Font* font = face(fontPath, pixelSize);
    if (font == nullptr) return std::nullopt;
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (surface == nullptr) {
        logError(kTag, "cannot render text '" + text + "': " + TTF_GetError());
        return std::nullopt;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    Line line{texture, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (texture == nullptr) {
        logError(kTag, std::string("cannot make a texture of a text: ") + SDL_GetError());
        return std::nullopt;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    lines_[key] = CachedLine{line, frame_};
    return line;
}

void TextRenderer::endFrame() {
    ++frame_;
    if (frame_ % kLineLifetimeFrames != 0) return;
    std::erase_if(lines_, [this](const auto& entry) {
        if (frame_ - entry.second.lastUsed < kLineLifetimeFrames) return false;
        SDL_DestroyTexture(entry.second.line.texture);
        return true;
    });
}

}  // namespace engine::sdl2
