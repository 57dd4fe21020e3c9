// SPDX-License-Identifier: MIT
// The page under a long list, beside bench/window_bench for the Qt window: pastes a list into
// the input box, then times a click on each command until its result is shown, as a person
// waits for it (from the press of the mouse to the first frame drawn after the result).
//   node bench/web_bench.mjs PAGE LIST [--runs N] [--no-bare]
// PAGE: zantel.html (scripts/build-web.sh); LIST: a file of input lines (bench/web.sh makes
// the 1M-line mixed list). The paste is timed into the page's input box, and once into a bare
// text area of the same size in an empty page: the browser's own time for that text (minutes
// for 1M lines in headless Chromium, hence once).
// Needs the page's test driver: npm ci in tests/web.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { launchBrowser, openPage } from '../tests/web/page_driver.mjs';

const [PageFile, ListFile, ...Rest] = process.argv.slice(2);
if (!PageFile || !ListFile) {
  console.error('usage: node bench/web_bench.mjs PAGE LIST [--runs N] [--no-bare]');
  process.exit(2);
}
const RunsAt = Rest.indexOf('--runs');
const Runs = RunsAt >= 0 ? Math.max(1, Number(Rest[RunsAt + 1]) || 1) : 3;
const TimeBare = !Rest.includes('--no-bare'); // --no-bare: the page alone
const List = readFileSync(ListFile, 'utf8');

function Figures(Times) {
  const Sorted = [...Times].sort((A, B) => A - B);
  return `first ${(Times[0] / 1000).toFixed(3)} s  best ${(Sorted[0] / 1000).toFixed(3)} s  ` +
         `median ${(Sorted[Sorted.length >> 1] / 1000).toFixed(3)} s`;
}

// Marks, in the page, the time from the first input event of the kind Start (the press of the
// mouse, the paste) to the first frame drawn once the event of the kind Handled (the click, the
// paste) has been handled: its handler runs after these listeners, and the frame after it is
// the one that shows what it did.
function Watch(Page, Start, Handled = Start) {
  return Page.evaluate((StartKind, HandledKind) => {
    let T0;
    document.addEventListener(StartKind, () => { T0 = performance.now(); }, { capture: true, once: true });
    window.ZantelBenchDone = new Promise(Done => {
      document.addEventListener(HandledKind, () => {
        setTimeout(() => requestAnimationFrame(() => setTimeout(() => Done(performance.now() - T0))));
      }, { capture: true, once: true });
    });
  }, Start, Handled);
}
const Elapsed = Page => Page.evaluate(() => window.ZantelBenchDone);

const Browser = await launchBrowser();
try {
  const P = await openPage(Browser, pathToFileURL(PageFile).href);
  console.log(`${List.split('\n').filter(Line => Line).length} input lines, page ` +
              `${readFileSync(PageFile).length} bytes`);

  // The browser's own paste of the list, into a bare text area like the input box.
  const Bare = await Browser.newPage();
  await Bare.setViewport({ width: 800, height: 600 });
  await Bare.setContent('<textarea style="width:441px;height:213px;font:11px sans-serif"></textarea>');
  const BarePaste = [];
  const PagePaste = [];
  for (let Run = 0; Run < Runs; ++Run) {
    for (const [Tab, Times, Paste] of [
      [Bare, BarePaste, async () => {
        await P.page.bringToFront();
        await Bare.bringToFront();
        await Bare.evaluate(Text => {
          document.addEventListener('copy', Event => {
            Event.clipboardData.setData('text/plain', Text);
            Event.preventDefault();
          }, { once: true });
          document.execCommand('copy');
        }, List);
        await Bare.click('textarea');
        for (const Key of ['a', 'v']) {
          await Bare.keyboard.down('Control');
          await Bare.keyboard.press(Key);
          await Bare.keyboard.up('Control');
        }
      }],
      [P.page, PagePaste, async () => {
        await P.page.bringToFront();
        await P.paste('Memo1', List);
      }],
    ]) {
      if (Tab === Bare && (Run > 0 || !TimeBare)) continue;
      await Watch(Tab, 'paste');
      await Paste();
      Times.push(await Elapsed(Tab));
    }
  }
  if (TimeBare) console.log(`${'paste, bare text area'.padEnd(30)} ${Figures(BarePaste)}`);
  console.log(`${'paste into the page'.padEnd(30)} ${Figures(PagePaste)}`);

  for (const [Name, Button] of [['click Optimizar', 'Button2'], ['click Inverter', 'Button1']]) {
    const Times = [];
    let Boxes = 0;
    for (let Run = 0; Run < Runs; ++Run) {
      await Watch(P.page, 'mousedown', 'click');
      Boxes += (await P.run(() => P.click(Button))).length;
      Times.push(await Elapsed(P.page));
    }
    const Output = await P.text('Memo2');
    console.log(`${Name.padEnd(30)} ${Figures(Times)}`);
    console.log(`  ${Output.split('\n').length - 1} output lines, ${Boxes / Runs} error boxes`);
  }
  await P.close();
} finally {
  await Browser.close();
}
