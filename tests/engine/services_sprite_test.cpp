// Sprite sheets, frames cut by rectangle, sprites, animations, colour layers and the texture cache.
#include <plist/plist.h>

#include <map>

#include "engine/actions.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "services_test_support.h"

namespace {

using engine::PixelRect;
using services_test::CaseName;
using services_test::LogCapture;
using services_test::writeFile;
using services_test::writePng;
using Frames = std::map<std::string, PixelRect>;

// Builds small sprite sheets and pictures in a temporary folder, loads them through the director's
// frame and texture caches, and checks what comes back. The tests look at three places: the cached
// objects, the captured log lines, and the draw items that the headless backend recorded for its
// last frame. The sheet builders return plist bytes, which a test writes beside a PNG before it
// calls `addSheet`. The `Sheets` fixture makes the files under `res` reachable by bare name and
// puts nodes on a scene, and the later fixtures build on it. Order matters: files come before
// loading, log capture before the call under test, and a director step before a draw item is read.
std::string xmlSheet(const std::string& picture, const Frames& frames,
                     const std::string& format = "trelline-sheet") {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "  <key>format</key><string>" +
        format + "</string>\n  <key>texture</key><string>" + picture +
        "</string>\n  <key>frames</key>\n  <dict>\n";
    // Names go into the XML unescaped. The case with a NUL in its frame name relies on this, since
    // its `&#0;` must reach the parser as a character reference.
    for (const auto& [name, r] : frames) {
        text += "    <key>" + name + "</key><dict><key>x</key><integer>" + std::to_string(r.x) +
                "</integer><key>y</key><integer>" + std::to_string(r.y) +
                "</integer><key>width</key><integer>" + std::to_string(r.width) +
                "</integer><key>height</key><integer>" + std::to_string(r.height) +
                "</integer></dict>\n";
    }
    return text + "  </dict>\n</dict>\n</plist>\n";
}

// The same sheet in the binary form, made by libplist: the engine reads only XML ones.
std::string binarySheet(const std::string& picture, const Frames& frames) {
    // Each value set in a dictionary then belongs to that dictionary, so freeing `root` at the end
    // frees the whole tree, and the inner nodes must not be freed on their own.
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "format", plist_new_string("trelline-sheet"));
    plist_dict_set_item(root, "texture", plist_new_string(picture.c_str()));
    plist_t entries = plist_new_dict();
    for (const auto& [name, r] : frames) {
        plist_t rect = plist_new_dict();
        // The cast would turn a negative coordinate into a huge number, so this builder suits only
        // rectangles with no negative member.
        plist_dict_set_item(rect, "x", plist_new_uint(static_cast<std::uint64_t>(r.x)));
        plist_dict_set_item(rect, "y", plist_new_uint(static_cast<std::uint64_t>(r.y)));
        plist_dict_set_item(rect, "width", plist_new_uint(static_cast<std::uint64_t>(r.width)));
        plist_dict_set_item(rect, "height", plist_new_uint(static_cast<std::uint64_t>(r.height)));
        plist_dict_set_item(entries, name.c_str(), rect);
    }
    plist_dict_set_item(root, "frames", entries);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // A binary plist contains zero bytes, so the string is built from the explicit length; taking
    // `bytes` as a C string would cut it short. The copy has to be made before the buffer is
    // freed.
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

// Both rectangles fit a 64 by 32 picture. The second ends at x 16 + 32 = 48 and y 8 + 24 = 32,
// exactly on the bottom edge, and its offset differs from zero on both axes, so a mixed-up x and y
// would show.
const Frames kGameFrames{{"Game_Board.png", {0, 0, 16, 16}}, {"X_1.png", {16, 8, 32, 24}}};

class Sheets : public services_test::HeadlessTest {
  protected:
    // This member hides the base fixture's own `resources_`. The base has already pointed the file
    // utilities at the folder; this one adds `res` as a search path, so `addSheet("good.plist")`
    // finds `res/good.plist`. It is destroyed before the base's, so the two settings are undone in
    // reverse order.
    Sheets() : resources_(folder_.path(), {"res"}) {}

    // Puts `node` on a running scene and returns the draw item of the node named `name`.
    const engine::DrawItem* drawn(engine::Node* node, const std::string& name) {
        // The scene is made on the first call and reused by later ones, so a test that draws
        // nothing never runs a scene.
        if (scene_ == nullptr) {
            scene_ = engine::Scene::create();
            director_->runWithScene(scene_);
        }
        // The node gets the scene as its parent before the step, because stepping drains the pool
        // and a freshly created node needs another holder by then.
        scene_->addChild(node);
        // The backend's last frame shows the node only after a step, so looking it up earlier
        // would find nothing new.
        director_->stepFrames(1);
        return backend_->lastFrame().findByName(name);
    }

    engine::SpriteFrameCache& frames() { return director_->getSpriteFrameCache(); }
    engine::TextureCache& textures() { return director_->getTextureCache(); }

    services_test::ScopedResources resources_;
    // Null until the first call of `drawn`.
    engine::Scene* scene_ = nullptr;
};

// Follows a rectangle from the plist to the screen: first the cached frames, then a sprite made
// from one of them, then its draw item. The sheet names its picture without a folder, yet the
// texture and the draw item must both report the full path.
TEST_F(Sheets, FramesHaveTheirRectanglesAndSpritesShowThem) {
    writePng(resource("res/chalk_GamePlay.png"), 64, 32);
    writeFile(resource("res/chalk_GamePlay.plist"), xmlSheet("chalk_GamePlay.png", kGameFrames));
    ASSERT_TRUE(frames().addSheet("chalk_GamePlay.plist"));
    EXPECT_TRUE(frames().isSheetLoaded("chalk_GamePlay.plist"));
    for (const auto& [name, rect] : kGameFrames) {
        engine::SpriteFrame* frame = frames().getFrame(name);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_EQ(frame->rect(), rect) << name;
        EXPECT_EQ(frame->name(), name);
        EXPECT_EQ(frame->texture()->path(), resource("res/chalk_GamePlay.png").string());
    }
    engine::Sprite* sprite = engine::Sprite::createWithFrameName("X_1.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{32, 24}));
    sprite->setName("piece");
    sprite->setPosition(100, 200);
    const engine::DrawItem* item = drawn(sprite, "piece");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, engine::DrawItem::Kind::Picture);
    EXPECT_EQ(item->picture, resource("res/chalk_GamePlay.png").string());
    EXPECT_EQ(item->frame, "X_1.png");
    // `source` is the part cut from the picture and keeps the offset 16, 8, while `size` is what
    // the sprite covers on the scene.
    EXPECT_EQ(item->source, (PixelRect{16, 8, 32, 24}));
    EXPECT_EQ(item->size, (engine::Size{32, 24}));
    EXPECT_EQ(item->position, (engine::Vec2{100, 200}));
}

TEST_F(Sheets, MissingFrameGivesNoSpriteAndALogLine) {
    LogCapture log;
    EXPECT_EQ(engine::Sprite::createWithFrameName("Nowhere.png"), nullptr);
    EXPECT_EQ(log.countContaining("Nowhere.png"), 1u) << log.all();
}

// One sheet that must be refused. `logMentions` is text the single log line has to contain besides
// the sheet's name, so a case also proves that the sheet failed for the intended reason.
struct BadSheetCase {
    const char* name;
    std::string plist;  // empty: no plist file at all
    const char* logMentions;
};

class BadSheets : public Sheets, public ::testing::WithParamInterface<BadSheetCase> {};

// A good sheet is loaded first so that the test can show a failed load leaves it alone. `bad.png`
// is present in each case at 64 by 32, which leaves the plist as the only thing that varies.
TEST_P(BadSheets, FailWholeWithOneLogLineAndKeepEarlierFrames) {
    writePng(resource("res/good.png"), 8, 8);
    writeFile(resource("res/good.plist"), xmlSheet("good.png", {{"Kept.png", {0, 0, 8, 8}}}));
    ASSERT_TRUE(frames().addSheet("good.plist"));
    writePng(resource("res/bad.png"), 64, 32);
    if (!GetParam().plist.empty()) writeFile(resource("res/bad.plist"), GetParam().plist);

    // Capture starts after the good sheet is loaded, so the count covers the failing call alone.
    LogCapture log;
    EXPECT_FALSE(frames().addSheet("bad.plist"));
    // This has to be an ASSERT, because the next lines index the first captured line.
    ASSERT_EQ(log.count(), 1u) << log.all();
    EXPECT_NE(log.lines()[0].message.find("bad.plist"), std::string::npos) << log.all();
    EXPECT_NE(log.lines()[0].message.find(GetParam().logMentions), std::string::npos) << log.all();
    // In the case with one rectangle outside the picture, `Inside.png` itself is valid. Finding it
    // here would mean the sheet had been loaded in part.
    EXPECT_EQ(frames().getFrame("Inside.png"), nullptr);
    EXPECT_FALSE(frames().isSheetLoaded("bad.plist"));
    EXPECT_NE(frames().getFrame("Kept.png"), nullptr);
}

// Against the 64 by 32 picture, `Outside.png` ends at x 60 + 8 = 68 and `Low.png` at y 30 + 8 =
// 38. The truncated sheet stops after 150 characters, just past `bad` in the picture's name, so
// its elements are left open. The last case names the sheet itself as its picture: the file exists
// but does not decode. The plists written out by hand have no `format` key, and the reason
// expected for them is still the other missing entry.
INSTANTIATE_TEST_SUITE_P(
    Sheets, BadSheets,
    ::testing::Values(
        BadSheetCase{"MissingPlist", "", "not found"},
        BadSheetCase{"MissingPicture", xmlSheet("absent.png", {{"Inside.png", {0, 0, 8, 8}}}),
                     "absent.png"},
        BadSheetCase{
            "RectangleOutsidePicture",
            xmlSheet("bad.png", {{"Inside.png", {0, 0, 8, 8}}, {"Outside.png", {60, 0, 8, 8}}}),
            "Outside.png"},
        BadSheetCase{"RectangleBelowPicture", xmlSheet("bad.png", {{"Low.png", {0, 30, 8, 8}}}),
                     "Low.png"},
        BadSheetCase{"EmptyRectangle", xmlSheet("bad.png", {{"Empty.png", {0, 0, 0, 8}}}),
                     "Empty.png"},
        BadSheetCase{
            "FrameWithoutHeight",
            "<plist "
            "version=\"1.0\"><dict><key>texture</key><string>bad.png</string><key>frames</key>"
            "<dict><key>Half.png</key><dict><key>x</key><integer>0</integer><key>y</key>"
            "<integer>0</integer><key>width</key><integer>4</integer></dict></dict></dict></plist>",
            "Half.png"},
        BadSheetCase{"NotAPlist", "frames: Inside.png 0 0 8 8", "not a valid"},
        BadSheetCase{"FrameNameWithNul", xmlSheet("bad.png", {{"Inside&#0;.png", {0, 0, 8, 8}}}),
                     "not an XML character"},
        BadSheetCase{"BinarySheet", binarySheet("bad.png", {{"Inside.png", {0, 0, 8, 8}}}),
                     "binary form"},
        BadSheetCase{"TruncatedPlist",
                     xmlSheet("bad.png", {{"Inside.png", {0, 0, 8, 8}}}).substr(0, 150),
                     "not a valid"},
        BadSheetCase{"OtherFormat",
                     xmlSheet("bad.png", {{"Inside.png", {0, 0, 8, 8}}}, "quillboard-atlas"),
                     "format"},
        BadSheetCase{
            "NoFrames",
            "<plist "
            "version=\"1.0\"><dict><key>texture</key><string>bad.png</string></dict></plist>",
            "frames"},
        BadSheetCase{"NoTexture",
                     "<plist version=\"1.0\"><dict><key>frames</key><dict/></dict></plist>",
                     "texture"},
        BadSheetCase{"PictureIsNotAPicture", xmlSheet("bad.plist", {{"Inside.png", {0, 0, 8, 8}}}),
                     "could not be read"}),
    CaseName());

// The strip is 20 cells of 94 pixels, 1880 wide. Cell 3 starts at 282; cell 19 starts at 1786 and
// ends at exactly 1880, so a rectangle that touches the right edge must be accepted.
TEST_F(Sheets, FrameCutFromAPictureByRectangle) {
    writePng(resource("res/oppPlayerImg.png"), 94 * 20, 94);
    engine::SpriteFrame* frame =
        engine::SpriteFrame::create("oppPlayerImg.png", {94 * 3, 0, 94, 94});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->rect(), (PixelRect{282, 0, 94, 94}));
    EXPECT_EQ(frame->size(), (engine::Size{94, 94}));
    engine::Sprite* sprite = engine::Sprite::create("oppPlayerImg.png", {94 * 19, 0, 94, 94});
    ASSERT_NE(sprite, nullptr);
    sprite->setName("face");
    const engine::DrawItem* item = drawn(sprite, "face");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->source, (PixelRect{94 * 19, 0, 94, 94}));
    EXPECT_EQ(item->size, (engine::Size{94, 94}));
}

struct RectCase {
    const char* name;
    PixelRect rect;
};

class FrameOutsideThePicture : public Sheets, public ::testing::WithParamInterface<RectCase> {};

// The frame and the sprite are both refused, and each attempt logs the picture's name, hence two
// lines.
TEST_P(FrameOutsideThePicture, IsRefusedWithALogLine) {
    writePng(resource("res/strip.png"), 40, 10);
    LogCapture log;
    EXPECT_EQ(engine::SpriteFrame::create("strip.png", GetParam().rect), nullptr);
    EXPECT_EQ(engine::Sprite::create("strip.png", GetParam().rect), nullptr);
    EXPECT_EQ(log.countContaining("strip.png"), 2u) << log.all();
}

// The picture is 40 by 10. The first case ends at 31 + 10 = 41 and the second at 1 + 10 = 11, each
// one pixel too far, which pins the limit from outside. The last width is the largest 32-bit
// signed integer.
INSTANTIATE_TEST_SUITE_P(Rectangles, FrameOutsideThePicture,
                         ::testing::Values(RectCase{"PastTheRightEdge", {31, 0, 10, 10}},
                                           RectCase{"PastTheBottom", {0, 1, 10, 10}},
                                           RectCase{"NegativeX", {-1, 0, 10, 10}},
                                           RectCase{"ZeroWidth", {0, 0, 0, 10}},
                                           RectCase{"Huge", {0, 0, 2147483647, 10}}),
                         CaseName());

// With no rectangle given, the source is the whole picture, and the sprite's default anchor is its
// centre.
TEST_F(Sheets, SpriteFromAFileIsAsLargeAsThePicture) {
    writePng(resource("res/Tint.png"), 48, 80);
    engine::Sprite* sprite = engine::Sprite::create("Tint.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (engine::Size{48, 80}));
    EXPECT_EQ(sprite->getAnchorPoint(), (engine::Vec2{0.5f, 0.5f}));
    sprite->setName("tint");
    sprite->setPosition(240, 400);
    sprite->setOpacity(128);
    const engine::DrawItem* item = drawn(sprite, "tint");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->picture, resource("res/Tint.png").string());
    EXPECT_EQ(item->frame, "");
    EXPECT_EQ(item->source, (PixelRect{0, 0, 48, 80}));
    EXPECT_EQ(item->position, (engine::Vec2{240, 400}));
    EXPECT_EQ(item->opacity, 128);
}

TEST_F(Sheets, SpriteFromAMissingFileIsNullWithALogLine) {
    LogCapture log;
    EXPECT_EQ(engine::Sprite::create("chalk_Missing.png"), nullptr);
    EXPECT_EQ(log.countContaining("chalk_Missing.png"), 1u) << log.all();
}

// Each picture has a different holder: `shown.png` a sprite on the scene, `sheet.png` a cached
// frame, and `loose.png` nothing but the texture cache. Only the last may go in the first sweep.
TEST_F(Sheets, RemovingUnusedTexturesFreesOnlyPicturesNothingElseHolds) {
    writePng(resource("res/shown.png"), 4, 4);
    writePng(resource("res/loose.png"), 4, 4);
    writePng(resource("res/sheet.png"), 8, 8);
    writeFile(resource("res/sheet.plist"), xmlSheet("sheet.png", {{"Cell.png", {0, 0, 8, 8}}}));
    engine::Sprite* shown = engine::Sprite::create("shown.png");
    ASSERT_NE(shown, nullptr);
    // The returned item is not needed; the call is made to put the sprite on the running scene,
    // which keeps it and its texture in use.
    drawn(shown, "");
    ASSERT_NE(textures().addImage("loose.png"), nullptr);
    ASSERT_TRUE(frames().addSheet("sheet.plist"));
    ASSERT_EQ(textures().size(), 3u);
    // The backend is counted as well as the cache, to show that dropping a texture also releases
    // the picture loaded for it.
    ASSERT_EQ(backend_->loadedPictureCount(), 3u);

    textures().removeUnusedTextures();
    EXPECT_EQ(textures().size(), 2u);
    EXPECT_EQ(backend_->loadedPictureCount(), 2u);
    EXPECT_EQ(textures().find(resource("res/loose.png").string()), nullptr);
    EXPECT_NE(textures().find(resource("res/shown.png").string()), nullptr);
    EXPECT_NE(textures().find(resource("res/sheet.png").string()), nullptr);

    shown->removeFromParent();
    frames().removeAll();
    // The step drains the pool, so that no pending reference to the sprite or the frames still
    // counts as a use in the second sweep.
    director_->stepFrames(1);
    textures().removeUnusedTextures();
    EXPECT_EQ(textures().size(), 0u);
    EXPECT_EQ(backend_->loadedPictureCount(), 0u);
}

// The first request goes through the search path and the second gives the full path. Getting the
// same pointer shows that the cache keys on the resolved path, not on the name asked for.
TEST_F(Sheets, APictureIsDecodedOncePerFullPath) {
    writePng(resource("res/once.png"), 4, 4);
    engine::Texture* first = textures().addImage("once.png");
    engine::Texture* second = textures().addImage(resource("res/once.png").string());
    EXPECT_EQ(first, second);
    EXPECT_EQ(textures().size(), 1u);
    EXPECT_EQ(first->pixelWidth(), 4);
}

// Both sheets define `Board.png`, with different pictures, so the texture's path tells which sheet
// currently owns the name.
TEST_F(Sheets, ALaterSheetTakesOverSharedFrameNamesUntilTheFirstIsAddedAgain) {
    writePng(resource("res/chalk_GamePlay.png"), 16, 16);
    writePng(resource("res/neon_GamePlay.png"), 16, 16);
    writeFile(resource("res/chalk_GamePlay.plist"),
              xmlSheet("chalk_GamePlay.png", {{"Board.png", {0, 0, 16, 16}}}));
    writeFile(resource("res/neon_GamePlay.plist"),
              xmlSheet("neon_GamePlay.png", {{"Board.png", {0, 0, 8, 8}}}));
    ASSERT_TRUE(frames().addSheet("chalk_GamePlay.plist"));
    ASSERT_TRUE(frames().addSheet("neon_GamePlay.plist"));
    EXPECT_EQ(frames().getFrame("Board.png")->texture()->path(),
              resource("res/neon_GamePlay.png").string());
    // A sheet that lost a frame to another no longer counts as loaded. That lets the next
    // `addSheet` restore its frame, where adding a sheet that is still loaded leaves the frames as
    // they are.
    EXPECT_FALSE(frames().isSheetLoaded("chalk_GamePlay.plist"));
    ASSERT_TRUE(frames().addSheet("chalk_GamePlay.plist"));
    EXPECT_EQ(frames().getFrame("Board.png")->texture()->path(),
              resource("res/chalk_GamePlay.png").string());
}

// The pointers are compared, not the rectangles: a second add must keep the existing frame object
// instead of replacing it with an equal one.
TEST_F(Sheets, AddingASheetTwiceKeepsItsFrames) {
    writePng(resource("res/sheet.png"), 8, 8);
    writeFile(resource("res/sheet.plist"), xmlSheet("sheet.png", {{"Cell.png", {0, 0, 8, 8}}}));
    ASSERT_TRUE(frames().addSheet("sheet.plist"));
    engine::SpriteFrame* frame = frames().getFrame("Cell.png");
    ASSERT_TRUE(frames().addSheet("sheet.plist"));
    EXPECT_EQ(frames().getFrame("Cell.png"), frame);
}

// The sprite is made before its sheet is removed and drawn afterwards, so it must hold its frame
// itself. The second sheet shows that removal touches only the named sheet's frames.
TEST_F(Sheets, RemovingASheetDropsItsFramesButNotTheirSprites) {
    writePng(resource("res/a.png"), 8, 8);
    writePng(resource("res/b.png"), 8, 8);
    writeFile(resource("res/a.plist"), xmlSheet("a.png", {{"A.png", {0, 0, 8, 8}}}));
    writeFile(resource("res/b.plist"), xmlSheet("b.png", {{"B.png", {0, 0, 4, 4}}}));
    ASSERT_TRUE(frames().addSheet("a.plist"));
    ASSERT_TRUE(frames().addSheet("b.plist"));
    engine::Sprite* sprite = engine::Sprite::createWithFrameName("A.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setName("a");
    frames().removeSheet("a.plist");
    EXPECT_EQ(frames().getFrame("A.png"), nullptr);
    EXPECT_NE(frames().getFrame("B.png"), nullptr);
    EXPECT_FALSE(frames().isSheetLoaded("a.plist"));
    const engine::DrawItem* item = drawn(sprite, "a");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->frame, "A.png");
}

// `Used.png` is held by a sprite on the scene and `Idle.png` by the cache alone. Once one frame is
// gone the sheet no longer counts as loaded, and adding it again brings the missing frame back.
TEST_F(Sheets, RemovingUnusedFramesKeepsFramesInUse) {
    writePng(resource("res/sheet.png"), 16, 8);
    writeFile(resource("res/sheet.plist"),
              xmlSheet("sheet.png", {{"Used.png", {0, 0, 8, 8}}, {"Idle.png", {8, 0, 8, 8}}}));
    ASSERT_TRUE(frames().addSheet("sheet.plist"));
    engine::Sprite* sprite = engine::Sprite::createWithFrameName("Used.png");
    drawn(sprite, "");
    frames().removeUnusedFrames();
    EXPECT_NE(frames().getFrame("Used.png"), nullptr);
    EXPECT_EQ(frames().getFrame("Idle.png"), nullptr);
    EXPECT_FALSE(frames().isSheetLoaded("sheet.plist"));
    ASSERT_TRUE(frames().addSheet("sheet.plist"));
    EXPECT_NE(frames().getFrame("Idle.png"), nullptr);
}

TEST_F(Sheets, AnimationHoldsItsFramesAndLastsFramesTimesDelayTimesLoops) {
    writePng(resource("res/strip.png"), 40, 10);
    std::vector<engine::SpriteFrame*> faces;
    for (int i = 0; i < 4; ++i)
        faces.push_back(engine::SpriteFrame::create("strip.png", {10 * i, 0, 10, 10}));
    // Four frames of 0.25 seconds played twice last 4 x 0.25 x 2 = 2 seconds.
    engine::Animation* animation = engine::Animation::create(faces, 0.25f, 2);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->frames(), faces);
    EXPECT_FLOAT_EQ(animation->duration(), 2.0f);
    LogCapture log;
    // One null among the frames refuses the whole animation, with a single log line, instead of
    // being skipped.
    EXPECT_EQ(engine::Animation::create({faces[0], nullptr}, 0.1f), nullptr);
    EXPECT_EQ(log.count(), 1u) << log.all();
}

// Four frames of a spinning piece, one sheet.
class AnimationFrames : public Sheets {
  protected:
    // The sheet is loaded with an EXPECT because the ASSERT macros return from the enclosing
    // function, which a constructor does not allow.
    AnimationFrames() {
        writePng(resource("res/spin.png"), 40, 10);
        Frames spin;
        // Names count from 1 and positions from 0: i = 2 gives `Spin_3.png` at x 20. The names
        // must match `kSpin`.
        for (int i = 0; i < 4; ++i)
            spin["Spin_" + std::to_string(i + 1) + ".png"] = {10 * i, 0, 10, 10};
        writeFile(resource("res/spin.plist"), xmlSheet("spin.png", spin));
        EXPECT_TRUE(frames().addSheet("spin.plist"));
    }

    // The frame names a sprite showing `animation` draws, in order, one per change, until it ends.
    std::vector<std::string> shownFrames(engine::Animation* animation) {
        // The action is started before the sprite joins the scene; `drawn` then adds it and takes
        // the first step, whose frame opens the list.
        engine::Sprite* sprite = engine::Sprite::createWithFrame(animation->frames().front());
        sprite->setName("spinner");
        sprite->runAction(engine::actions::animate(animation));
        std::vector<std::string> shown{drawn(sprite, "spinner")->frame};
        // The loop ends when the action does. The limit of 60 steps keeps an animation that never
        // finishes from hanging the test.
        for (int frame = 0; frame < 60 && sprite->getNumberOfRunningActions() > 0; ++frame) {
            director_->stepFrames(1);
            const std::string name = backend_->lastFrame().findByName("spinner")->frame;
            // A frame stays up for several steps, so only changes are recorded: Spin_1, Spin_1,
            // Spin_2 gives two entries. Equal neighbours in an animation would merge in the same
            // way.
            if (name != shown.back()) shown.push_back(name);
        }
        return shown;
    }

    // Both the names to build animations from and the order in which `shownFrames` should report
    // them.
    const std::vector<std::string> kSpin{"Spin_1.png", "Spin_2.png", "Spin_3.png", "Spin_4.png"};
};

// The animation must hold the very frame objects in the cache, so pointers are compared. Its
// length is 4 x 0.1 x 2 = 0.8 seconds, checked with a float comparison that allows for rounding.
TEST_F(AnimationFrames, ByNameTakesTheCachedFramesInOrder) {
    engine::Animation* animation = engine::Animation::createWithFrameNames(kSpin, 0.1f, 2);
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->frames().size(), 4u);
    for (std::size_t i = 0; i < kSpin.size(); ++i) {
        EXPECT_EQ(animation->frames()[i], frames().getFrame(kSpin[i])) << kSpin[i];
    }
    EXPECT_FLOAT_EQ(animation->duration(), 0.8f);
    EXPECT_EQ(animation->loops(), 2u);
}

// The first name exists and the second does not, so one good frame is not enough, and the single
// log line must quote the missing name.
TEST_F(AnimationFrames, ByNameWithAMissingFrameIsNullAndNamesIt) {
    LogCapture log;
    EXPECT_EQ(engine::Animation::createWithFrameNames({"Spin_1.png", "Spin_5.png"}, 0.1f), nullptr);
    EXPECT_EQ(log.count(), 1u) << log.all();
    EXPECT_EQ(log.countContaining("'Spin_5.png'"), 1u) << log.all();
}

TEST_F(AnimationFrames, AFrameListKeepsItsFramesWhenTheirSheetIsRemovedBeforeTheAnimationIsMade) {
    // The list's entries hold references to the frames, unlike the plain pointers that `getFrame`
    // returns; that is what lets the frames outlive their sheet.
    engine::Animation::FrameList list;
    for (const std::string& name : kSpin) list.emplace_back(frames().getFrame(name));
    frames().removeSheet("spin.plist");
    director_->stepFrames(1);  // the pool is drained: only the list holds the frames now
    // Checks the setup: if the cache still had the frame, the rest would prove nothing about the
    // list.
    ASSERT_EQ(frames().getFrame("Spin_1.png"), nullptr);
    engine::Animation* animation = engine::Animation::createWithFrames(list, 0.1f);
    ASSERT_NE(animation, nullptr);
    // Once the list is emptied, the animation is the only holder left, so playing it shows that it
    // took references of its own.
    list.clear();
    EXPECT_EQ(shownFrames(animation), kSpin);
}

TEST_F(AnimationFrames, AnAnimationByNameKeepsItsFramesWhenTheirSheetIsRemoved) {
    engine::Animation* animation = engine::Animation::createWithFrameNames(kSpin, 0.1f);
    ASSERT_NE(animation, nullptr);
    // The step below drains the pool, which would otherwise release the animation itself. This
    // reference keeps it alive, so the test is about its frames alone.
    engine::RefPtr<engine::Animation> keep(animation);
    frames().removeSheet("spin.plist");
    director_->stepFrames(1);
    EXPECT_EQ(shownFrames(animation), kSpin);
}

// The four-part colour is split on the way to the draw item: 10, 20, 30 become its colour and 128
// its opacity. The anchor is the bottom left corner, where a sprite's default is its centre.
TEST_F(Sheets, ColorLayerFillsTheVisibleAreaFromItsBottomLeftCorner) {
    engine::ColorLayer* layer = engine::ColorLayer::create({10, 20, 30, 128});
    ASSERT_NE(layer, nullptr);
    layer->setName("shade");
    EXPECT_EQ(layer->getContentSize(), director_->getVisibleSize());
    EXPECT_EQ(layer->getAnchorPoint(), (engine::Vec2{0, 0}));
    const engine::DrawItem* item = drawn(layer, "shade");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, engine::DrawItem::Kind::Rectangle);
    EXPECT_EQ(item->color, (engine::Color3{10, 20, 30}));
    EXPECT_EQ(item->opacity, 128);
    EXPECT_EQ(item->size, director_->getVisibleSize());
}

}  // namespace
