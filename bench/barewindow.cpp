// SPDX-License-Identifier: MIT
// The floor the program is compared with: the same controls of the same
// classes at the same places, built and shown, and nothing else.
#include "firstpaint.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    EndAtFirstPaint::Install();
    QDialog w;
    w.setWindowTitle(QStringLiteral("Suggerimento del giorno"));
    w.setFixedSize(361, 219);
    (new QPushButton(QStringLiteral("OK"), &w))->setGeometry(272, 8, 81, 25);
    (new QPushButton(QStringLiteral("&Successivo"), &w))->setGeometry(272, 40, 81, 25);
    (new QCheckBox(QStringLiteral("&Mostra i suggerimenti all'avvio"), &w))
        ->setGeometry(8, 196, 169, 21);
    auto *panel = new QLabel(&w);
    panel->setGeometry(8, 8, 249, 181);
    (new QLabel(QStringLiteral("Non tutti sanno che..."), panel))->setGeometry(36, 12, 177, 17);
    auto *tip
        = new QPlainTextEdit(QStringLiteral("Un suggerimento qualsiasi, di una riga."), panel);
    tip->setGeometry(12, 56, 217, 109);
    w.show();
    return app.exec();
}
