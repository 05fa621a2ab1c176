/*
 * Builds the policy text from fixed directives plus an image list that depends on the build kind.
 */
#include "context/content_policy.h"

namespace lk::context {

std::string content_security_policy(BuildKind build) {
  std::string images = "img-src 'self' https: data:";
  if (build == BuildKind::Development) images += " http://127.0.0.1:*";
  // default-src 'none' blocks every fetch kind not listed after it. base-uri and form-action do
  // not fall back to default-src, so they are spelled out.
  return "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self' data:; connect-src "
         "'self'; " +
         images + "; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";
}

std::string page_content_security_policy() {
  return content_security_policy(LK_DEVELOPMENT_BUILD ? BuildKind::Development : BuildKind::Installed);
}

}  // namespace lk::context
