/*
 * Registers zuEmpty as a concrete pass without fields of its own.
 */
#include <zuoptext/zuEmpty.h>

namespace Qel::OptExtension {

ZU_CLASS(zuEmpty, Qel::Opt::zuOptBase, ZU_CONCRETE)

} // namespace Qel::OptExtension
