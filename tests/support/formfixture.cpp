#include "formfixture.h"

#include "data/auth/session.h"

namespace tal::test {

FormFixture::FormFixture() : app_(catalogue_.connect())
{
    session() = Session{};
}

FormFixture::~FormFixture()
{
    session() = Session{}; // a test that logged someone in leaves nobody for the next
}

} // namespace tal::test
