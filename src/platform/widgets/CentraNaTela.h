#pragma once

class QWidget;

// Places a top-level window (its frame included) in the middle of the screen it is on.
void centraNaTela(QWidget &janela);
