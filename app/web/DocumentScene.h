#ifndef DOCUMENT_SCENE_H
#define DOCUMENT_SCENE_H

#include "app/framework/Test.h"

#include <string>

/// A scene whose world comes from a JSON world document instead of a constructor. The shell
/// runs it like any other scene: stepping, drawing, drags, bombs and restart, which reads the
/// document again.
class DocumentScene : public Test
{
public:
    /// Largest document accepted, in bytes: pendra-run's limit for --world.
    static constexpr size_t e_maxDocumentSize = 64u << 20;

    /// Reads text as the document that Create builds scenes from, held to the same form as
    /// pendra-run --world holds it. Returns false and keeps the previous document when the
    /// text is too long or is no world document; problem then says why (empty when the
    /// reader's lines say it). The reader's notes and errors go to standard output.
    static bool SetDocument(const std::string& text, std::string* problem);
    static bool HasDocument();

    /// A scene of the current document (an empty world if there is none).
    static Test* Create();

private:
    explicit DocumentScene(peWorld* world);
};

#endif
