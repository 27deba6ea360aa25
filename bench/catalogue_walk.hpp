// A hand-written DOM walk that fills the catalogue classes generated from
// examples/catalogue/catalogue.xsd, the baseline that generated reading is measured against (the
// generated_read pairs of quendel_bench and bind_vs_walk of quendel_peer_bench). It is the walk a
// competent person writes for a reader that, like the generated one, refuses what the schema does
// not allow instead of silently reading something else: members in order under their names and
// no namespace, required ones present, whitespace-only text between them (under the classic
// locale: 0x20 and 0x09 to 0x0D), the declared attributes and no others, the empty member empty,
// nothing after the last member. Text members hold one text node in these documents.
#pragma once

#include "catalogue.hpp"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

namespace quendel::bench {

// Throws quendel::MalformedDocumentError (without a location) where the shape is wrong.
void walkCatalogue(const xercesc::DOMElement* element, catalogue::Catalogue& value);

// The document element, which must be <catalogue>, walked.
catalogue::Catalogue walkCatalogue(const xercesc::DOMDocument* document);

}  // namespace quendel::bench
