/*
 * Checks what the launcher starts with: the window and identity values, the content security
 * policy, the icon pixels, and the refusal of a page that has no entry document. app_context
 * builds the first three from an asset set and returns a Result, so each test settles success or
 * failure before it reads a field or a message. The policy is also tested alone, for both build
 * kinds, because a context carries just the one its own build selects.
 */
#include "context/app_context.h"

#include <gtest/gtest.h>

#include "context/content_policy.h"

namespace lk::context {
namespace {

TEST(AppContext, CarriesTheWindowAndIdentityOfTheLauncher) {
  Result<AppContext> context = app_context(AssetSet(embedded_assets()));
  ASSERT_TRUE(context) << context.error().message();
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.title, "LKLauncher");
  EXPECT_EQ(context->window.width, 1282);
  EXPECT_EQ(context->window.height, 759);
  // The minimum is compared with the size itself, so changing one without the other fails here.
  EXPECT_EQ(context->window.min_width, context->window.width);
  EXPECT_EQ(context->window.min_height, context->window.height);
  EXPECT_FALSE(context->window.resizable);
  EXPECT_FALSE(context->window.decorations);
  EXPECT_TRUE(context->window.visible);
  EXPECT_EQ(context->identity.identifier, "com.vantor.lklauncher");
  EXPECT_EQ(context->identity.version.text, "2.0.14");
  EXPECT_EQ(context->content_security_policy,
            content_security_policy(LK_DEVELOPMENT_BUILD ? BuildKind::Development : BuildKind::Installed));
}

TEST(AppContext, RefusesAPageWithoutEntryDocument) {
  static const unsigned char script[] = {'1'};
  // One stored byte under Identity, so stored size and decoded size are both 1.
  static const EmbeddedAsset records[] = {{"/app.js", script, 1, 1, Encoding::Identity}};
  Result<AppContext> context = app_context(AssetSet(records));
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().message(), "the embedded page has no /index.html");
}

TEST(DefaultIcon, IsThe32By32RgbaImageWithRowsFromTheTop) {
  RgbaImage icon = default_window_icon();
  ASSERT_EQ(icon.width, 32U);
  ASSERT_EQ(icon.height, 32U);
  ASSERT_EQ(icon.pixels.size(), 4096U);
  // Pixels take four bytes with alpha last: (16, 16) reads byte (16 * 32 + 16) * 4 + 3 = 2115.
  auto alpha = [&](std::size_t x, std::size_t y) { return icon.pixels[(y * 32 + x) * 4 + 3]; };
  // The emblem is a rounded square: its corners are clear, its middle opaque.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 16), 255);
  // The flame is warm: more red than blue a little below the middle.
  std::size_t flame = (20 * 32 + 16) * 4;
  EXPECT_GT(icon.pixels[flame], icon.pixels[flame + 2]);
}

TEST(ContentPolicy, AllowsNoInlineOrRemoteScript) {
  for (BuildKind build : {BuildKind::Installed, BuildKind::Development}) {
    std::string policy = content_security_policy(build);
    // The semicolon is part of the search: it proves that no further source follows 'self'.
    EXPECT_NE(policy.find("script-src 'self';"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_NE(policy.find("img-src 'self' https: data:"), std::string::npos);
  }
  EXPECT_EQ(content_security_policy(BuildKind::Installed).find("127.0.0.1"), std::string::npos);
  EXPECT_NE(content_security_policy(BuildKind::Development).find("http://127.0.0.1:*"), std::string::npos);
}

}  // namespace
}  // namespace lk::context
